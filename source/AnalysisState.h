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
// What the frame analysis has learned from the frames so far: the smoothed spectrum and
// what it has found in it.
struct AnalysisFindings
{
    std::array<float, spectrumSize> spectrumDb; // the smoothed input spectrum, 1024 bins in dB
    bool restingOnSilence = false;              // the last frame was digital silence, and taught nothing
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    // The results the slots use.
    std::array<TrackingValues, numSlots> trackings {};
    DeEssValues deEssBand;

    AnalysisFindings() noexcept { spectrumDb.fill (silentSpectrumDb); }
};

// What the frame analysis carries from one pass to the next: the input it transforms and its
// findings. Plain values, so that a stream's state is copied whole.
struct AnalysisState : AnalysisFindings
{
    FrameHistory input;
    // Every slot was off at a pass, so nothing depended on the analysis: it did no work, and
    // its findings are a new stream's, except that the first frame it hears again gives the
    // spectrum at once.
    bool dormant = false;

    void fallDormant() noexcept
    {
        if (dormant)
            return;
        static_cast<AnalysisFindings&> (*this) = AnalysisFindings();
        dormant = true;
    }
};
} // namespace kivo
