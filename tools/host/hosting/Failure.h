#pragma once

#include <juce_core/juce_core.h>

// How a step of kivo-host fails: with a message for the user and the exit status the
// program ends with. main prints the message on standard error.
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
