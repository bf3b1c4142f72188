#pragma once

#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kivo
{
// A processor prepared at a given rate, with helpers to set parameters and run signals.
struct ProcessorFixture : ::testing::Test
{
    KivoAudioProcessor processor;
    double sampleRate = 48000.0;
    int channels = 2;
    juce::MidiBuffer midi;

    void prepare (double rate, int numChannels = 2, int blockSize = 512)
    {
        sampleRate = rate;
        channels = numChannels;
        processor.setPlayConfigDetails (numChannels, numChannels, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // The display thread is stopped so that the display changes only when a test says so.
    void SetUp() override
    {
        inspect().stopDisplayThread();
        prepare (48000.0);
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    const SlotStatus& status (int slot) const { return processor.getSlotStatus (slot); }
    KivoProcessorInspector inspect() { return { processor }; }

    // A sine of `amplitude` at `hz` plus an optional second sine, `numSamples` long.
    juce::AudioBuffer<float> sines (int numSamples, float hz, float amplitude, float hz2 = 0.0f,
                                    float amplitude2 = 0.0f, int startSample = 0) const
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = static_cast<double> (startSample + i) / sampleRate;
            const auto v = static_cast<float> (amplitude * std::sin (6.283185307179586 * hz * t) +
                                               amplitude2 * std::sin (6.283185307179586 * hz2 * t));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, v);
        }
        return buffer;
    }

    // Processes `buffer` in blocks of `blockSize`, in place.
    void run (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - pos);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
            processor.processBlock (block, midi);
        }
    }

    // Runs `seconds` of a signal through in 512-sample blocks and returns the last block.
    juce::AudioBuffer<float> runSines (double seconds, float hz, float amplitude, float hz2 = 0.0f,
                                       float amplitude2 = 0.0f)
    {
        const int total = static_cast<int> (seconds * sampleRate);
        juce::AudioBuffer<float> block;
        for (int pos = 0; pos < total; pos += 512)
        {
            block = sines (512, hz, amplitude, hz2, amplitude2, pos);
            processor.processBlock (block, midi);
        }
        return block;
    }
};

inline double rmsDb (const juce::AudioBuffer<float>& buffer, int channel = 0)
{
    return juce::Decibels::gainToDecibels (
        static_cast<double> (buffer.getRMSLevel (channel, 0, buffer.getNumSamples())), -300.0);
}
} // namespace kivo
