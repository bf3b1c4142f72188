#pragma once

#include "analysis/FullAutoTarget.h"
#include "analysis/SibilanceDetector.h"
#include "analysis/SlotTracker.h"
#include "analysis/SpectrumLayout.h"
#include "core/FrameHistory.h"
#include "core/SlotModel.h"

#include <array>

namespace kivo
{
// What the frame analysis carries from one pass to the next: the input it transforms, the
// smoothed spectrum, and what it has found. Plain values, so that a stream's state is copied
// whole.
struct AnalysisState
{
    FrameHistory input;
    std::array<float, spectrumSize> spectrumDb; // the smoothed input spectrum, 1024 bins in dB
    bool restingOnSilence = false;              // the last frame was digital silence, and taught nothing
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    // The results the slots use.
    std::array<TrackingValues, numSlots> trackings {};
    DeEssValues deEssBand;

    AnalysisState() noexcept { spectrumDb.fill (silentSpectrumDb); }
};
} // namespace kivo
