#include "SlotEngine.h"

#include "BellChain.h"
#include "DetectorBank.h"
#include "EnvelopeFollower.h"
#include "GainComputer.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
// A peak that no audio gives (a glitch upstream) measures as silence.
float sanePeak (float peak) noexcept { return isSaneState (peak) ? peak : 0.0f; }
} // namespace

void SlotEngine::prepare (float fs) noexcept
{
    broadbandAttackCoeff = onePoleCoeff (broadbandAttackMs, fs);
    broadbandReleaseCoeff = onePoleCoeff (broadbandReleaseMs, fs);
}

void SlotEngine::beginChunk (const std::array<SlotSettings, numSlots>& settings, float sampleRate) noexcept
{
    // At rest with every slot still off, nothing would change but the settings shown.
    if (atRest && std::none_of (settings.begin(), settings.end(), [] (const auto& slot) { return slot.enabled; }))
    {
        chunkSettings = settings;
        for (auto& slot : chunkSettings)
            slot.active = false;
        return;
    }

    // What the chunk before measured decides this chunk's targets, with the depth in effect
    // now and the band share of the detector that measured it.
    const float fullDb = levelDb (sanePeak (broadbandPeak));
    float targets[numSlots] {};
    for (size_t s = 0; s < numSlots; ++s)
        targets[s] = targetGain (static_cast<int> (s), settings[s], fullDb);

    chunkSettings = settings;
    bool rest = true;
    for (int s = 0; s < numSlots; ++s)
    {
        auto& slot = chunkSettings[static_cast<size_t> (s)];
        handleEnable (s, slot, sampleRate);
        rest = rest && ! slot.enabled && ! slot.active;
    }
    std::fill (std::begin (bandPeaks), std::end (bandPeaks), 0.0f);
    broadbandPeak = 0.0f;
    atRest = rest;
    if (atRest)
    {
        // Every slot off and every cut back at unity: no sample would change, and the broadband
        // follower starts afresh with the next slot that comes on, as that slot's detector does.
        broadbandEnvelope = 0.0f;
        return;
    }

    BellCut* cuts[numSlots] {};
    for (size_t s = 0; s < numSlots; ++s)
    {
        const auto& slot = chunkSettings[s];
        if (! slot.active)
            continue;
        cuts[s] = &slotDsp[s].cut;
        if (slot.enabled)
            slotDsp[s].cut.glideCentre (slot.targetCentreHz);
    }
    planBellChain (cuts, targets, sampleRate);
}

// An enabled slot cuts by what its detector measured over the chunk before; a slot that was
// off then has measured nothing yet and starts at unity. A switched-off slot releases.
float SlotEngine::targetGain (int slot, const SlotSettings& settings, float fullDb) const noexcept
{
    const auto& dsp = slotDsp[static_cast<size_t> (slot)];
    if (! settings.enabled || ! dsp.wasEnabled)
        return 1.0f;
    const float bandDb = levelDb (sanePeak (bandPeaks[slot]));
    return targetGainFor (bandDb, fullDb, dsp.detector.bandwidthDb, settings.depthDb);
}

void SlotEngine::handleEnable (int slot, SlotSettings& settings, float sampleRate) noexcept
{
    auto& dsp = slotDsp[static_cast<size_t> (slot)];

    if (! settings.enabled)
    {
        // A switched-off slot keeps releasing at its last centre, Q and times until unity, and
        // is idle from there on.
        dsp.wasEnabled = false;
        settings.active = std::fabs (dsp.cut.gain - 1.0f) > unityTolerance;
        if (! settings.active)
            dsp.cut.reset();
        return;
    }

    if (! dsp.wasEnabled)
    {
        // A fresh start: no history, no cut, and no glide from wherever the centre was.
        dsp.detector.reset();
        dsp.cut.reset();
        dsp.cut.smoothedCentreHz = settings.targetCentreHz;
    }
    dsp.wasEnabled = true;
    settings.active = true;

    dsp.detector.design (settings.lowHz, settings.highHz, sampleRate, broadbandAttackCoeff);
    dsp.cut.setTimes (settings.attackMs, settings.releaseMs, sampleRate);
    dsp.cut.bellQ = settings.q;
}

void SlotEngine::process (float* left, float* right, int firstIndex, int n) noexcept
{
    if (atRest)
        return;

    float detection[chunkSize];
    for (int i = 0; i < n; ++i)
        detection[i] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

    // The broadband follower and the enabled slots' detectors, side by side: they all read
    // the same samples, taken before any slot has processed them.
    BandDetector* detectors[numSlots] {};
    bool anyEnabled = false;
    for (size_t s = 0; s < numSlots; ++s)
        if (chunkSettings[s].enabled)
        {
            detectors[s] = &slotDsp[s].detector;
            anyEnabled = true;
        }
    float peaks[numSlots] {};
    const float peak = anyEnabled
                           ? runDetectorBankWithBroadband (detectors, detection, n, peaks, broadbandEnvelope,
                                                           broadbandAttackCoeff, broadbandReleaseCoeff)
                           : runEnvelope (detection, n, broadbandEnvelope, broadbandAttackCoeff, broadbandReleaseCoeff);
    broadbandPeak = std::max (broadbandPeak, peak);
    for (size_t s = 0; s < numSlots; ++s)
        bandPeaks[s] = std::max (bandPeaks[s], peaks[s]);
    // A NaN, infinite or absurdly large input sample (a glitching plug-in upstream) would
    // otherwise stay in the recursive state for good, or overflow it on the next samples,
    // and stop every slot; the state starts afresh instead. Audio never takes these branches.
    if (! isSaneState (broadbandEnvelope))
        broadbandEnvelope = 0.0f;
    for (auto* detector : detectors)
        if (detector != nullptr && ! detector->hasSaneState())
            detector->reset();

    BellCut* cuts[numSlots] {};
    bool anyActive = false;
    for (size_t s = 0; s < numSlots; ++s)
        if (chunkSettings[s].active)
        {
            cuts[s] = &slotDsp[s].cut;
            anyActive = true;
        }
    if (! anyActive)
        return;

    // The active slots' bells in series, slot 0 first.
    processBellChain (cuts, left, right, firstIndex, n);
    for (auto* cut : cuts)
        if (cut != nullptr && ! cut->hasSaneState())
            cut->reset();
}
} // namespace kivo
