#pragma once

#include "render/AudioFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

// A scratch folder that is removed with the test, and short audio files written into it.
class HostTestFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    // A quiet 1 kHz tone of `frames` frames at 48 kHz as `format` (16-bit WAV by default).
    juce::File writeTone (const juce::String& relativePath, int channels = 1, int frames = 4800,
                          int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) const
    {
        const auto target = file (relativePath);
        target.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> tone (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                tone.setSample (c, i, 0.25f * std::sin (6.2831853f * 1000.0f * static_cast<float> (i) / 48000.0f));
        juce::String error;
        AudioFileWriter writer (target, { format, channels, 48000.0, frames }, error);
        EXPECT_TRUE (writer.isOpen()) << error;
        EXPECT_TRUE (writer.write (tone, frames));
        EXPECT_TRUE (writer.close());
        return target;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("kivo-host-test-" + juce::Uuid().toString());
};
