#pragma once

// Runs kivo-host on the built bundle, in a scratch folder for the audio files it works on.
#include "AudioFiles.h"
#include "TestSignals.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

inline juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

// Sets an environment variable for the test's lifetime (kivo-host inherits it).
struct ScopedEnvironment
{
    juce::String name, previous;
    bool wasSet;

    ScopedEnvironment (const juce::String& nameIn, const juce::String& value)
        : name (nameIn)
        , previous (environment (nameIn.toRawUTF8()))
        , wasSet (std::getenv (nameIn.toRawUTF8()) != nullptr)
    {
        setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (wasSet)
            setenv (name.toRawUTF8(), previous.toRawUTF8(), 1);
        else
            unsetenv (name.toRawUTF8());
    }
};

inline RunResult runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    RunResult result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

inline RunResult runHost (const juce::StringArray& args)
{
    juce::StringArray command { environment ("KIVO_HOST") };
    command.addArray (args);
    return runCommand (command);
}

struct BundleTest : ::testing::Test
{
    juce::String bundle = environment ("KIVO_BUNDLE");
    juce::TemporaryFile scratchDir;
    juce::File dir;

    void SetUp() override
    {
        ASSERT_TRUE (bundle.isNotEmpty()) << "KIVO_BUNDLE is not set";
        dir = scratchDir.getFile();
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    // The noisy sines of `noisySines` as a 32-bit float WAV file in the scratch folder.
    juce::File writeWav (const juce::String& name, int channels, double rate, int length)
    {
        const auto file = dir.getChildFile (name);
        writeAudioFile (file, noisySines (channels, length), rate);
        return file;
    }

    // The component state as the wrapper saves it, after a render with q1 at 9.
    juce::MemoryBlock savedState (const juce::File& in, const juce::File& out)
    {
        const auto state = dir.getChildFile ("state.bin");
        const auto result = runHost ({ "render", bundle, in.getFullPathName(), out.getFullPathName(), "--set", "q1=9",
                                       "--save-state", state.getFullPathName() });
        juce::MemoryBlock saved;
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (state.loadFileAsData (saved));
        return saved;
    }
};
