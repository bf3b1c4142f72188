#pragma once

#include "hosting/Failure.h"

#include <juce_core/juce_core.h>

#include <filesystem>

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
