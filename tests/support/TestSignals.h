#pragma once

// The test material the bundle tests send through the plug-in, each made the same way in
// every run.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

// A slow sine per channel (a different one on each) with white noise under it.
inline juce::AudioBuffer<float> noisySines (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i,
                             0.5f * std::sin (0.05f * static_cast<float> (i) * static_cast<float> (c + 1)) +
                                 0.3f * (random.nextFloat() - 0.5f));
    return audio;
}

// A 200 Hz tone with 4 kHz bursts of 200 ms every 500 ms, the same on every channel, with
// `noise` (peak to peak) of white noise under both.
inline juce::AudioBuffer<float> burstsOverATone (int channels, double rate, double seconds, double toneAmplitude,
                                                 float noise)
{
    const int length = static_cast<int> (seconds * rate);
    const int period = static_cast<int> (std::lround (0.5 * rate)), burst = static_cast<int> (std::lround (0.2 * rate));
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (7);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const auto v =
            static_cast<float> (toneAmplitude * std::sin (6.283185307179586 * 200.0 * t) +
                                (i % period < burst ? 0.5 * std::sin (6.283185307179586 * 4000.0 * t) : 0.0));
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, noise > 0.0f ? v + noise * (random.nextFloat() - 0.5f) : v);
    }
    return audio;
}

// Stereo noise, a steady resonance at 1250 Hz and bursts of hiss (about 5 .. 9 kHz) every 0.4 s.
inline juce::AudioBuffer<float> resonanceAndHiss (int numSamples, double rate)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (7);
    const float w = 2.0f * std::cos (6.2831855f * 7000.0f / static_cast<float> (rate));
    float y1 = 0.0f, y2 = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float body = 0.06f * (random.nextFloat() - 0.5f) +
                           0.15f * static_cast<float> (std::sin (6.283185307179586 * 1250.0 * i / rate));
        const float excitation = i % 19200 < 4800 ? 0.9f * (random.nextFloat() - 0.5f) : 0.0f;
        const float hiss = excitation + 0.9f * w * y1 - 0.81f * y2;
        y2 = y1;
        y1 = hiss;
        audio.setSample (0, i, body + 0.2f * hiss);
        audio.setSample (1, i, 0.9f * body + 0.2f * hiss);
    }
    return audio;
}

// Stereo at 48 kHz: a low tone (300 Hz left, 350 Hz right) under a 7 kHz whistle every other
// 100 ms, for a de-esser to cut.
inline juce::AudioBuffer<float> lowToneUnderWhistle (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = static_cast<float> (i) / 48000.0f;
        const float whistle = (i / 4800) % 2 == 1 ? 0.4f * std::sin (6.2831855f * 7000.0f * t) : 0.0f;
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i,
                             0.3f * std::sin (6.2831855f * (300.0f + 50.0f * static_cast<float> (c)) * t) + whistle);
    }
    return audio;
}
