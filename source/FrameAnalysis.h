#pragma once

#include "AnalysisState.h"
#include "FrameFft.h"
#include "analysis/SlotTracker.h"
#include "analysis/WindowMedians.h"
#include "core/SlotModel.h"

#include <array>
#include <memory>
#include <vector>

namespace kivo
{
// The analysis that steers the slots, run by the audio thread in the stream itself: after
// every 512 input samples a frame pass transforms the latest 2048, smooths the spectrum and
// derives the sibilance band, the full-auto bands and the tracking of every slot that is on.
// The pass keeps nothing itself but its tools and scratch: what it carries from one pass to
// the next is the stream's (AnalysisState), which changes with the audio and the parameters
// alone, never with time or load.
class FrameAnalysis
{
public:
    static constexpr int hopSamples = 512; // input samples between frame passes

    // Each slot's parameter values, indexed [slot][SlotParam].
    using SlotParamValues = std::array<std::array<float, numSlotParams>, numSlots>;

    FrameAnalysis();

    // One frame pass over the latest 2048 samples of state.input; whether it heard anything.
    // A frame of digital silence, or a rate that is no rate (NaN, zero, infinite, tiny), leaves
    // everything as it was; with every slot off, the analysis falls dormant.
    bool pass (AnalysisState& state, double sampleRate, const SlotParamValues& params) noexcept;

private:
    void assignBands (AnalysisState& state, float binHz, const SlotParamValues& params) noexcept;
    void analyzeSlot (AnalysisState& state, int slot, float binHz,
                      const std::array<float, numSlotParams>& params) noexcept;
    const BandMeasure& measuredBand (const AnalysisState& state, float binHz, float lowHz, float highHz) noexcept;

    FrameFft fft;
    std::vector<float> magnitudes; // bins 0 .. 1024 of the frame
    std::vector<float> medianScratch;
    std::unique_ptr<WindowMedians> peakMedians = std::make_unique<WindowMedians>();
    std::array<BandMeasure, numSlots> measuredBands {}; // the bands measured in this pass
    int measuredBandCount = 0;
};
// Whether any slot is switched on.
bool anySlotOn (const FrameAnalysis::SlotParamValues& params) noexcept;
} // namespace kivo
