#include "SlotSettings.h"

#include "core/BandEdges.h"
#include "core/Levels.h"
#include "core/SlotParameters.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
// Below 43.5 kHz the highest edges would reach half the sample rate, where the band-pass
// and bell designs turn unstable; 0.46 of the rate keeps every section well inside.
constexpr float highestEdgeFractionOfRate = 0.46f;
constexpr float trackedProminenceDb = 2.0f;

// Within the parameter's own range, which only a NaN from outside can leave.
float withinRange (const float* params, SlotParam param) noexcept
{
    return clampOrLow (params[param], slotParameters[param].minimum, slotParameters[param].maximum);
}

// A knob in an automatic mode scales what the analyzer proposes, 1 : 1 at its default.
float scaling (const float* params, SlotParam param) noexcept
{
    return params[param] / slotParameters[param].defaultValue;
}

void limitBand (float lowIn, float highIn, float sampleRate, float& lowHz, float& highHz) noexcept
{
    const auto edges = bandEdgesFor (lowIn, highIn);
    lowHz = edges.lowHz;
    highHz = edges.highHz;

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
    s.enabled = isSwitchOn (v[slotOn]);
    s.mode = slotModeFor (isSwitchOn (v[slotAuto]), isSwitchOn (v[slotDeEss]), isSwitchOn (v[slotFullAuto]));

    if (s.mode == modeFullAuto)
        limitBand (in.tracking.fullAutoLowHz, in.tracking.fullAutoHighHz, sampleRate, s.lowHz, s.highHz);
    else if (s.mode == modeDeEss)
        limitBand (in.deEss.deEssLowHz, in.deEss.deEssHighHz, sampleRate, s.lowHz, s.highHz);
    else
        limitBand (v[slotLowCut], v[slotHiCut], sampleRate, s.lowHz, s.highHz);

    if (s.mode == modeManual)
    {
        s.q = withinRange (v, slotQ);
        s.attackMs = withinRange (v, slotAttack);
        s.releaseMs = withinRange (v, slotRelease);
        s.depthDb = withinRange (v, slotDepth);
    }
    else
    {
        s.attackMs = clampOrLow (scaling (v, slotAttack) * in.tracking.proposedAttackMs, 0.1f, 150.0f);
        const float qBase =
            s.mode == modeDeEss
                ? clampOrLow (std::sqrt (s.lowHz * s.highHz) / std::max (100.0f, s.highHz - s.lowHz), 0.7f, 4.0f)
                : in.tracking.proposedQ;
        s.q = clampOrLow (scaling (v, slotQ) * qBase, 0.7f, 18.0f);
        s.releaseMs = clampOrLow (scaling (v, slotRelease) * in.tracking.proposedReleaseMs, 5.0f, 800.0f);
        const float depthBase = s.mode == modeDeEss ? in.deEss.deEssDepthDb : in.tracking.proposedDepthDb;
        s.depthDb = clampOrLow (scaling (v, slotDepth) * depthBase, 0.0f, 30.0f);
    }

    const float f = in.tracking.trackedHz;
    s.targetCentreHz = (s.lowHz <= f && f <= s.highHz && in.tracking.prominenceDb > trackedProminenceDb)
                           ? f
                           : std::sqrt (s.lowHz * s.highHz);
    return s;
}
} // namespace kivo
