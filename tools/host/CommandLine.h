#pragma once

#include <juce_core/juce_core.h>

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

// The command line's usage text, printed with usage errors.
extern const char* const usageText;

// The commands; each takes the whole argument list (the command's name first) and
// returns the exit status or throws a Failure.
int runInfo (const juce::StringArray& args);
int runRender (const juce::StringArray& args);
int runEditor (const juce::StringArray& args);
