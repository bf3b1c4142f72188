#pragma once

#include "DisplayFrame.h"
#include "SlotStatus.h"
#include "analysis/DisplayBand.h"
#include "analysis/SpectrumLayout.h"
#include "core/TripleBuffer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace kivo
{
// What the audio thread, the display thread and the editor hand each other, grouped by who
// writes it. The audio thread never waits: it writes atomics and fills the display feed's
// free buffer. The display band levels are the display thread's: it writes both arrays under
// bandLock and the display copies both under it, so the two curves always come from the same
// frame.
struct ThreadExchange
{
    // Live parameter values, indexed [slot][SlotParam]; set once by the processor's constructor.
    std::atomic<float>* rawParams[numSlots][numSlotParams] {};

    // Written by the audio thread as it processes, read by the editor.
    std::array<SlotStatus, numSlots> slotStatus;

    // Spectrum displays on screen, counted by the message thread: what only a display shows is
    // handed over and worked out while one is.
    std::atomic<int> openDisplays { 0 };

    // Written by the audio thread after each frame pass while a display is open, taken by the
    // display thread.
    TripleBuffer<DisplayFrame> displayFeed;

    // How often the display thread has woken to work for a display.
    std::atomic<uint32_t> displayPolls { 0 };

    // Written by the display thread, copied by the spectrum display.
    juce::SpinLock bandLock;
    float inputBandDb[numDisplayBands];
    float outputBandDb[numDisplayBands];

    ThreadExchange()
    {
        std::fill (std::begin (inputBandDb), std::end (inputBandDb), silentSpectrumDb);
        std::fill (std::begin (outputBandDb), std::end (outputBandDb), silentSpectrumDb);
    }
};
} // namespace kivo
