#include "FrameAnalysis.h"

#include "analysis/FullAutoAssignment.h"
#include "analysis/ProposalRules.h"
#include "analysis/SpectrumLayout.h"
#include "analysis/SpectrumSmoothing.h"
#include "core/BandEdges.h"
#include "core/SlotParameters.h"
#include "core/SupportedSampleRate.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
static_assert (FrameFft::points == fftPoints && FrameHistory::length == fftPoints);

FrameAnalysis::FrameAnalysis()
{
    magnitudes.assign (spectrumSize + 1, 0.0f);
    medianScratch.assign (spectrumSize, 0.0f);
}

bool anySlotOn (const FrameAnalysis::SlotParamValues& params) noexcept
{
    return std::any_of (params.begin(), params.end(), [] (const auto& slot) { return isSwitchOn (slot[slotOn]); });
}

bool FrameAnalysis::pass (AnalysisState& state, double sampleRate, const SlotParamValues& params) noexcept
{
    if (! isSupportedSampleRate (sampleRate))
        return false; // no bin table or band can be built from it

    // With every slot off nothing depends on the analysis: it rests until one comes on.
    if (! anySlotOn (params))
    {
        state.fallDormant();
        return false;
    }

    // Digital silence teaches the analysis nothing: a frame of nothing but zeros leaves it where
    // the audio before left it, so how long a host idles, pre-rolls or pauses between clips
    // never changes what follows.
    state.input.copyFrame (fft.frame());
    state.restingOnSilence = ! fft.windowFrame();
    if (state.restingOnSilence)
        return false;

    // Only bins 0 .. 1024 are used: their magnitudes are the same either way, and the
    // mirrored half is not worth computing.
    fft.magnitudes (magnitudes.data());
    if (state.dormant)
        setSpectrum (magnitudes.data(), state.spectrumDb.data());
    else
        smoothSpectrum (magnitudes.data(), state.spectrumDb.data());
    state.dormant = false;

    measuredBandCount = 0;
    const float binHz = binHzFor (static_cast<float> (sampleRate));
    assignBands (state, binHz, params);
    for (int s = 0; s < numSlots; ++s)
        if (isSwitchOn (params[static_cast<size_t> (s)][slotOn]))
            analyzeSlot (state, s, binHz, params[static_cast<size_t> (s)]);
    return true;
}

void FrameAnalysis::assignBands (AnalysisState& state, float binHz, const SlotParamValues& params) noexcept
{
    auto& sibilance = state.sibilance;
    sibilance.update (state.spectrumDb.data(), binHz);
    state.deEssBand = { sibilance.bandLowHz, sibilance.bandHighHz, sibilance.bandDepthDb };

    FullAutoSlotInputs slots[numSlots];
    for (size_t s = 0; s < numSlots; ++s)
    {
        slots[s].on = isSwitchOn (params[s][slotOn]);
        slots[s].fullAuto = isSwitchOn (params[s][slotFullAuto]);
        slots[s].deEss = isSwitchOn (params[s][slotDeEss]);
        slots[s].lowCutHz = params[s][slotLowCut];
        slots[s].hiCutHz = params[s][slotHiCut];
    }
    FullAutoBand bands[numSlots];
    assignFullAuto (slots, sibilance, state.spectrumDb.data(), binHz, *peakMedians, state.fullAutoTargets, bands);
    for (size_t s = 0; s < numSlots; ++s)
    {
        if (! bands[s].publish)
            continue;
        state.trackings[s].fullAutoLowHz = bands[s].lowHz;
        state.trackings[s].fullAutoHighHz = bands[s].highHz;
    }
}

void FrameAnalysis::analyzeSlot (AnalysisState& state, int slot, float binHz,
                                 const std::array<float, numSlotParams>& params) noexcept
{
    const auto index = static_cast<size_t> (slot);
    auto& tracker = state.slotTrackers[index];
    auto& result = state.trackings[index];
    const auto& sibilance = state.sibilance;
    auto& proposal = static_cast<TrackingProposal&> (result);

    const auto mode =
        slotModeFor (isSwitchOn (params[slotAuto]), isSwitchOn (params[slotDeEss]), isSwitchOn (params[slotFullAuto]));
    BandEdges band;
    if (mode == modeFullAuto)
    {
        const auto& target = state.fullAutoTargets[index];
        if (target.isDeEss)
        {
            proposal = proposeForSibilance (sibilance);
            return;
        }
        if (! (target.targetHz > 0.0f))
        {
            result.prominenceDb = fadeWithoutTarget (tracker);
            result.proposedDepthDb = depthForProminence (result.prominenceDb);
            return;
        }
        band = { result.fullAutoLowHz, result.fullAutoHighHz };
    }
    else if (mode == modeDeEss)
        band = { sibilance.bandLowHz, sibilance.bandHighHz };
    else
        band = bandEdgesFor (params[slotLowCut], params[slotHiCut]);

    proposal = trackResonance (tracker, state.spectrumDb.data(), binHz, band.lowHz, band.highHz,
                               measuredBand (state, binHz, band.lowHz, band.highHz));
}

const BandMeasure& FrameAnalysis::measuredBand (const AnalysisState& state, float binHz, float lowHz,
                                                float highHz) noexcept
{
    // Slots on the same bins (four De-Ess slots, or the same manual band) read the same
    // median and peak: measured once per pass.
    const auto bins = bandBins (binHz, lowHz, highHz);
    for (int i = 0; i < measuredBandCount; ++i)
    {
        const auto& measured = measuredBands[static_cast<size_t> (i)];
        if (measured.first == bins.first && measured.last == bins.last)
            return measured;
    }
    auto& measured = measuredBands[static_cast<size_t> (measuredBandCount++)];
    measured = bins;
    measureBins (measured, state.spectrumDb.data(), medianScratch.data());
    return measured;
}
} // namespace kivo
