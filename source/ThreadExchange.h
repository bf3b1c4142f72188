#pragma once

#include "SlotTypes.h"
#include "analysis/DisplayBand.h"
#include "analysis/SpectrumLayout.h"
#include "core/SampleRing.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

// What the audio thread, the analyzer and the editor hand each other, grouped by who
// writes it. Every field is atomic and read without waiting, except the display band
// levels: the analyzer writes both arrays under bandLock and the display copies both under
// it, so the two curves always come from the same frame.
struct ThreadExchange
{
    // Live parameter values, indexed [slot][SlotParam]; set once by the processor's constructor.
    std::atomic<float>* rawParams[numSlots][numSlotParams] {};

    // Written by the audio thread, read by the analyzer.
    SampleRing inputRing = SampleRing (sampleRingSize);
    SampleRing outputRing = SampleRing (sampleRingSize);
    std::atomic<uint32_t> inputWritePos { 0 };
    std::atomic<uint32_t> outputWritePos { 0 };
    std::atomic<double> analysisSampleRate { 48000.0 };

    // Written by the audio thread once per block, read by the editor.
    std::array<SlotStatus, numSlots> slotStatus;

    // Written by the analyzer, read by the audio thread.
    std::array<SlotTracking, numSlots> slotTracking;
    DeEssBand deEssBand;

    // Spectrum displays open on this instance, counted by the message thread: the analyzer
    // works out what only a display shows while one is open.
    std::atomic<int> openDisplays { 0 };

    // Written by the analyzer, copied by the spectrum display.
    juce::SpinLock bandLock;
    float inputBandDb[numDisplayBands];
    float outputBandDb[numDisplayBands];

    ThreadExchange()
    {
        std::fill (std::begin (inputBandDb), std::end (inputBandDb), silentSpectrumDb);
        std::fill (std::begin (outputBandDb), std::end (outputBandDb), silentSpectrumDb);
    }
};
