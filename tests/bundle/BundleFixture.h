#pragma once

// Runs kivo-host on the built bundle and reads and writes the audio files it works on.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <sndfile.h>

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

    juce::File writeWav (const juce::String& name, int channels, double rate, int length, unsigned bits = 32)
    {
        juce::AudioBuffer<float> audio (channels, length);
        juce::Random random (42);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i,
                                 0.5f * std::sin (0.05f * static_cast<float> (i) * static_cast<float> (c + 1)) +
                                     0.3f * (random.nextFloat() - 0.5f));
        const auto file = dir.getChildFile (name);
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.release(), rate, static_cast<unsigned> (channels), static_cast<int> (bits), {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
        return file;
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        if (rate != nullptr)
            *rate = reader->sampleRate;
        juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels),
                                        static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // Any audio file libsndfile reads, as float; `format` gets its container and sample format.
    static juce::AudioBuffer<float> readAudio (const juce::File& file, SF_INFO* format = nullptr)
    {
        SF_INFO info {};
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (handle == nullptr)
            return {};
        std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
        sf_readf_float (handle, interleaved.data(), info.frames);
        sf_close (handle);
        juce::AudioBuffer<float> audio (info.channels, static_cast<int> (info.frames));
        for (int c = 0; c < info.channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, interleaved[static_cast<size_t> (i * info.channels + c)]);
        if (format != nullptr)
            *format = info;
        return audio;
    }

    static void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, int rate, int format)
    {
        SF_INFO info {};
        info.channels = audio.getNumChannels();
        info.samplerate = rate;
        info.format = format;
        file.getParentDirectory().createDirectory();
        SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
        std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples() * info.channels));
        for (int c = 0; c < info.channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                interleaved[static_cast<size_t> (i * info.channels + c)] = audio.getSample (c, i);
        sf_writef_float (handle, interleaved.data(), audio.getNumSamples());
        sf_close (handle);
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
