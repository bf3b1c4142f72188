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
    bool inputSilent = false;                   // the last pass's frame was silence
    bool inputChanged = true;                   // the last pass changed the spectrum
    // The last pass left the analysis where further passes over silence, with every slot off,
    // leave it too; such passes are skipped.
    bool restingOnSilence = false;
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    // The results the slots use.
    std::array<TrackingValues, numSlots> trackings {};
    DeEssValues deEssBand;

    AnalysisState() noexcept { spectrumDb.fill (silentSpectrumDb); }
};
} // namespace kivo
