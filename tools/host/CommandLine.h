#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <iostream>

// How a command reports to its caller: a line on standard output, or a failure that main
// prints on standard error and turns into the exit status.
inline constexpr int exitOk = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

struct Failure
{
    juce::String message;
    int exitCode = exitFailure;
};

[[noreturn]] inline void fail (const juce::String& message, int exitCode = exitFailure)
{
    throw Failure { message, exitCode };
}

inline void printLine (const juce::String& text) { std::cout << text << '\n'; }

// A path as the user typed it, relative to the working directory.
inline juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A path with its links and dot segments resolved as far as it exists, for telling
// whether two paths name one file.
inline juce::String resolvedPath (const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    return error ? file.getFullPathName() : juce::String (path.string());
}

// Writes `data` to `file` under a hidden temporary name and renames it into place, so that
// `file` is never left half written; throws a Failure.
inline void writeFileInPlace (const juce::File& file, const void* data, size_t size)
{
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    if (! temp.getFile().replaceWithData (data, size) || ! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write " + file.getFullPathName());
}

// --block's value: a block size from 1 to 65536 samples.
inline int parseBlockSize (const juce::String& value)
{
    const int blockSize = value.getIntValue();
    if (! value.containsOnly ("0123456789") || blockSize < 1 || blockSize > 65536)
        fail ("--block takes a block size from 1 to 65536 samples, not " + value, exitUsage);
    return blockSize;
}

// The command line's usage text, printed with usage errors.
extern const char* const usageText;

// The commands; each takes the whole argument list (the command's name first) and
// returns the exit status or throws a Failure.
int runInfo (const juce::StringArray& args);
int runRender (const juce::StringArray& args);
int runEditor (const juce::StringArray& args);
int runBatch (const juce::StringArray& args);
int runPresets (const juce::StringArray& args);
