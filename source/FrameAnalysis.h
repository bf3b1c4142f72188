#pragma once

#include "FrameFft.h"
#include "analysis/FullAutoTarget.h"
#include "analysis/SibilanceDetector.h"
#include "analysis/SlotTracker.h"
#include "analysis/WindowMedians.h"
#include "core/FrameHistory.h"
#include "core/SlotModel.h"

#include <array>
#include <memory>
#include <vector>

namespace kivo
{
// The analysis that steers the slots, run by the audio thread in the stream itself: after
// every 512 input samples a frame pass transforms the latest 2048, smooths the spectrum and
// derives the sibilance band, the full-auto bands and the tracking of every slot that is on.
// Its state changes with the audio and the parameters alone, never with time or load.
//
// Passes over silence that would change nothing are skipped.
class FrameAnalysis
{
public:
    static constexpr int hopSamples = 512; // input samples between frame passes

    // Each slot's parameter values, indexed [slot][SlotParam].
    using SlotParamValues = std::array<std::array<float, numSlotParams>, numSlots>;

    FrameAnalysis();

    // Back to where a new instance starts: silence heard, nothing found.
    void reset() noexcept;

    void push (const float* left, const float* right, int numSamples) noexcept { input.push (left, right, numSamples); }

    // One frame pass over the latest 2048 pushed samples. A rate that is no rate (NaN, zero,
    // infinite, tiny) leaves everything as it was.
    void pass (double sampleRate, const SlotParamValues& params) noexcept;

    const TrackingValues& tracking (int slot) const noexcept { return trackings[static_cast<size_t> (slot)]; }
    const DeEssValues& deEss() const noexcept { return deEssBand; }
    // The smoothed input spectrum, 1024 bins in dB.
    const std::vector<float>& inputSpectrumDb() const noexcept { return spectrumDb; }

private:
    bool readFrame() noexcept; // whether the frame is silence
    void assignBands (float binHz, const SlotParamValues& params) noexcept;
    void analyzeSlot (int slot, float binHz, const std::array<float, numSlotParams>& params) noexcept;
    bool restsOnSilence (const SibilanceDetector& sibilanceBefore, bool anySlotOn) const noexcept;
    const BandMeasure& measuredBand (float binHz, float lowHz, float highHz) noexcept;

    FrameHistory input;
    FrameFft fft;
    std::vector<float> window = FrameFft::window();
    std::vector<float> fftData;
    std::vector<float> spectrumDb;
    std::vector<float> medianScratch;
    std::unique_ptr<WindowMedians> peakMedians = std::make_unique<WindowMedians>();
    bool inputSilent = false; // the last pass's frame was silence
    bool inputChanged = true; // the last pass changed the spectrum
    // The last pass left the analysis where further passes over silence, with every slot off,
    // leave it too; such passes are skipped.
    bool restingOnSilence = false;
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;
    std::array<BandMeasure, numSlots> measuredBands {}; // the bands measured in this pass
    int measuredBandCount = 0;

    // The results the slots use.
    std::array<TrackingValues, numSlots> trackings {};
    DeEssValues deEssBand;

    friend struct KivoProcessorInspector; // test access to the analysis state
};
} // namespace kivo
