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
void SlotEngine::reset (float fs) noexcept
{
    broadbandAttackCoeff = onePoleCoeff (broadbandAttackMs, fs);
    broadbandReleaseCoeff = onePoleCoeff (broadbandReleaseMs, fs);
    broadbandEnvelope = 0.0f;

    for (auto& slot : slotDsp)
    {
        slot.detector.reset();
        slot.detector.invalidate();
        slot.cut.reset();
        slot.cut.invalidateTimes();
        slot.wasEnabled = false;
    }
}

void SlotEngine::process (float* left, float* right, int numSamples, const std::array<SlotSettings, numSlots>& settings,
                          float sampleRate) noexcept
{
    bool atRest = true;
    for (const auto& slot : settings)
        atRest = atRest && ! slot.enabled && ! slot.active;
    if (atRest)
    {
        // Every slot off and every cut back at unity: no chunk would change the audio, and the
        // broadband follower starts afresh with the next slot that comes on, as that slot's
        // detector does. So nothing runs.
        broadbandEnvelope = 0.0f;
        return;
    }

    for (int pos = 0; pos < numSamples; pos += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - pos);
        processChunk (left + pos, right != nullptr ? right + pos : nullptr, n, settings, sampleRate);
    }
}

void SlotEngine::handleEnable (int slot, SlotSettings& settings, float sampleRate, float detectorAttack) noexcept
{
    auto& dsp = slotDsp[static_cast<size_t> (slot)];

    if (! settings.enabled)
    {
        // A switched-off slot keeps releasing at its last centre, Q and times until unity.
        dsp.wasEnabled = false;
        settings.active = std::fabs (dsp.cut.gain - 1.0f) > unityTolerance;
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

    dsp.detector.design (settings.lowHz, settings.highHz, sampleRate, detectorAttack);
    dsp.cut.setTimes (settings.attackMs, settings.releaseMs, sampleRate);
    dsp.cut.bellQ = settings.q;
}

void SlotEngine::processChunk (float* left, float* right, int n, const std::array<SlotSettings, numSlots>& settings,
                               float sampleRate) noexcept
{
    float detection[chunkSize];
    for (int i = 0; i < n; ++i)
        detection[i] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

    // The broadband follower and the enabled slots' detectors, side by side: they all
    // read the same chunk, taken before any slot has processed it.
    BandDetector* detectors[numSlots] {};
    bool anyEnabled = false;
    for (size_t s = 0; s < numSlots; ++s)
        if (settings[s].enabled)
        {
            detectors[s] = &slotDsp[s].detector;
            anyEnabled = true;
        }
    float bandPeaks[numSlots] {};
    const float broadbandPeak =
        anyEnabled ? runDetectorBankWithBroadband (detectors, detection, n, bandPeaks, broadbandEnvelope,
                                                   broadbandAttackCoeff, broadbandReleaseCoeff)
                   : runEnvelope (detection, n, broadbandEnvelope, broadbandAttackCoeff, broadbandReleaseCoeff);
    const float fullDb = levelDb (broadbandPeak);
    // A NaN, infinite or absurdly large input sample (a glitching plug-in upstream) would
    // otherwise stay in the recursive state for good, or overflow it on the next samples,
    // and stop every slot; the state starts afresh instead. Audio never takes these branches.
    if (! isSaneState (broadbandEnvelope))
        broadbandEnvelope = 0.0f;
    for (auto* detector : detectors)
        if (detector != nullptr && ! detector->hasSaneState())
            detector->reset();

    BellCut* cuts[numSlots] {};
    float targets[numSlots] {};
    bool anyActive = false;
    for (size_t s = 0; s < numSlots; ++s)
    {
        const auto& slot = settings[s];
        if (! slot.active)
            continue;

        auto& dsp = slotDsp[s];
        cuts[s] = &dsp.cut;
        anyActive = true;
        targets[s] = 1.0f; // a switched-off slot releases towards unity
        if (slot.enabled)
        {
            const float bandDb = levelDb (bandPeaks[s]);
            targets[s] = targetGainFor (bandDb, fullDb, dsp.detector.bandwidthDb, slot.depthDb);
            dsp.cut.glideCentre (slot.targetCentreHz);
        }
    }
    if (! anyActive)
        return;

    // The active slots' bells in series, slot 0 first.
    processBellChain (cuts, targets, left, right, n, sampleRate);

    for (size_t s = 0; s < numSlots; ++s)
    {
        auto& cut = slotDsp[s].cut;
        if (! settings[s].active)
            continue;
        if (! cut.hasSaneState())
            cut.reset();
        if (! settings[s].enabled && std::fabs (cut.gain - 1.0f) <= unityTolerance)
            cut.reset(); // back at unity: idle from the next block on
    }
}
} // namespace kivo
