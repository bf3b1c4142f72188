#pragma once

// Audio files as the tests write their inputs and read what kivo-host and the hosts wrote:
// any file libsndfile reads, as float.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

// The file's samples (empty when it cannot be read); `format` gets its container, sample
// format and rate.
inline juce::AudioBuffer<float> readAudioFile (const juce::File& file, SF_INFO* format = nullptr)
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

// Writes `audio` as `format` (32-bit float WAV unless told), creating the file's folder.
inline void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                            int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info {};
    info.channels = audio.getNumChannels();
    info.samplerate = static_cast<int> (rate);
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
