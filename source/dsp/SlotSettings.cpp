#include "SlotSettings.h"

#include "Levels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowestEdgeHz = 40.0f;
constexpr float highestLowEdgeHz = 17000.0f;
constexpr float highestEdgeHz = 20000.0f;
constexpr float minimumBandRatio = 1.15f;
// Below 43.5 kHz the highest edges would reach half the sample rate, where the band-pass
// and bell designs turn unstable; 0.46 of the rate keeps every section well inside.
constexpr float highestEdgeFractionOfRate = 0.46f;
constexpr float trackedProminenceDb = 2.0f;

bool isOn (float value) noexcept { return value > 0.5f; }

int32_t modeFor (const float* params) noexcept
{
    if (isOn (params[slotFullAuto]))
        return modeFullAuto;
    if (isOn (params[slotDeEss]))
        return modeDeEss;
    if (isOn (params[slotAuto]))
        return modeAuto;
    return modeManual;
}

void limitBand (float lowIn, float highIn, float sampleRate, float& lowHz, float& highHz) noexcept
{
    lowHz = clampOrLow (lowIn, lowestEdgeHz, highestLowEdgeHz);
    highHz = clampOrLow (highIn, minimumBandRatio * lowHz, highestEdgeHz);

    const float rateLimitHz = highestEdgeFractionOfRate * sampleRate;
    if (highHz > rateLimitHz)
    {
        highHz = rateLimitHz;
        lowHz = std::min (lowHz, highHz / minimumBandRatio);
    }
}
} // namespace

SlotSettings resolveSlotSettings (const SlotInputs& in, float sampleRate) noexcept
{
    const float* v = in.params;
    SlotSettings s;
    s.enabled = isOn (v[slotOn]);
    s.mode = modeFor (v);

    if (s.mode == modeFullAuto)
        limitBand (in.fullAutoLowHz, in.fullAutoHighHz, sampleRate, s.lowHz, s.highHz);
    else if (s.mode == modeDeEss)
        limitBand (in.deEssLowHz, in.deEssHighHz, sampleRate, s.lowHz, s.highHz);
    else
        limitBand (v[slotLowCut], v[slotHiCut], sampleRate, s.lowHz, s.highHz);

    if (s.mode == modeManual)
    {
        // The parameter ranges, which only a NaN from outside can leave.
        s.q = clampOrLow (v[slotQ], 0.7f, 18.0f);
        s.attackMs = clampOrLow (v[slotAttack], 0.1f, 100.0f);
        s.releaseMs = clampOrLow (v[slotRelease], 5.0f, 500.0f);
        s.depthDb = clampOrLow (v[slotDepth], 0.0f, 24.0f);
    }
    else
    {
        // The knobs scale the analyzer's proposals, 1 : 1 at their defaults.
        s.attackMs = clampOrLow (v[slotAttack] * 0.5f * in.proposedAttackMs, 0.1f, 150.0f);
        const float qBase =
            s.mode == modeDeEss
                ? clampOrLow (std::sqrt (s.lowHz * s.highHz) / std::max (100.0f, s.highHz - s.lowHz), 0.7f, 4.0f)
                : in.proposedQ;
        s.q = clampOrLow (v[slotQ] / 5.0f * qBase, 0.7f, 18.0f);
        s.releaseMs = clampOrLow (v[slotRelease] / 80.0f * in.proposedReleaseMs, 5.0f, 800.0f);
        const float depthBase = s.mode == modeDeEss ? in.deEssDepthDb : in.proposedDepthDb;
        s.depthDb = clampOrLow (v[slotDepth] / 6.0f * depthBase, 0.0f, 30.0f);
    }

    const float f = in.trackedHz;
    s.targetCentreHz =
        (s.lowHz <= f && f <= s.highHz && in.prominenceDb > trackedProminenceDb) ? f : std::sqrt (s.lowHz * s.highHz);
    return s;
}
