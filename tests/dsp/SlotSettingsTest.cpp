/*
 * Pins down how resolveSlotSettings turns slot parameters, analyzer proposals, a de-ess band and a
 * sample rate into the band, Q, times, depth, mode and target centre of one slot. Each test starts
 * from a plain SlotInputs, changes the fields it is about, resolves, and compares the result.
 * Nothing is carried from one call to the next, so a test can alter the same inputs step by step
 * and resolve again. Expected numbers follow from the values in defaults(), so a change there
 * shifts the scaling and fallback results further down.
 */
#include "dsp/SlotSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace
{
SlotInputs defaults()
{
    // The mode switches and the analyzer and de-ess values keep their initial state here. The
    // tests count on that: it has to resolve to manual mode, with a de-ess band of 4500 .. 9500
    // Hz.
    SlotInputs in;
    in.params[slotOn] = 1.0f;
    in.params[slotAttack] = 2.0f;
    in.params[slotRelease] = 80.0f;
    in.params[slotDepth] = 6.0f;
    in.params[slotQ] = 5.0f;
    in.params[slotLowCut] = 1500.0f;
    in.params[slotHiCut] = 4500.0f;
    return in;
}

SlotInputs withBand (float lowHz, float highHz)
{
    auto in = defaults();
    in.params[slotLowCut] = lowHz;
    in.params[slotHiCut] = highHz;
    return in;
}
} // namespace

TEST (SlotSettings, ManualBandIsLimited)
{
    struct Case
    {
        float lo, hi, lowHz, highHz;
    };
    // The low edge is held to 40 .. 17000 Hz first, then the high edge is raised to at least 1.15
    // times the result and held to 20000 Hz. So 19000 .. 19100 becomes 17000 .. 19550 (17000 *
    // 1.15), and the reversed 1000 .. 800 becomes 1000 .. 1150.
    const Case cases[] {
        { 1500.0f, 4500.0f, 1500.0f, 4500.0f },
        { 19000.0f, 20000.0f, 17000.0f, 20000.0f },
        { 19000.0f, 19100.0f, 17000.0f, 19550.0f },
        { 1000.0f, 800.0f, 1000.0f, 1150.0f },
        { 40.0f, 40.0f, 40.0f, 46.0f },
        { 10.0f, 30000.0f, 40.0f, 20000.0f },
    };
    for (const auto& c : cases)
    {
        const auto s = resolveSlotSettings (withBand (c.lo, c.hi), 48000.0f);
        EXPECT_FLOAT_EQ (s.lowHz, c.lowHz) << c.lo << ".." << c.hi;
        EXPECT_FLOAT_EQ (s.highHz, c.highHz) << c.lo << ".." << c.hi;
    }
}

TEST (SlotSettings, ModePriorityAndManualSettings)
{
    // The switches are added without clearing the earlier ones, so each step shows the new mode
    // winning over those already on: full auto over de-ess over auto over manual.
    auto in = defaults();
    EXPECT_EQ (resolveSlotSettings (in, 48000.0f).mode, modeManual);
    in.params[slotAuto] = 1.0f;
    EXPECT_EQ (resolveSlotSettings (in, 48000.0f).mode, modeAuto);
    in.params[slotDeEss] = 1.0f;
    EXPECT_EQ (resolveSlotSettings (in, 48000.0f).mode, modeDeEss);
    in.params[slotFullAuto] = 1.0f;
    EXPECT_EQ (resolveSlotSettings (in, 48000.0f).mode, modeFullAuto);

    auto manual = defaults();
    manual.params[slotAttack] = 7.0f;
    manual.params[slotRelease] = 150.0f;
    manual.params[slotDepth] = 9.0f;
    manual.params[slotQ] = 12.0f;
    // A switch is a float parameter, and 0.4 has to read as off.
    manual.params[slotOn] = 0.4f;
    const auto s = resolveSlotSettings (manual, 48000.0f);
    EXPECT_FALSE (s.enabled);
    EXPECT_EQ (s.attackMs, 7.0f);
    EXPECT_EQ (s.releaseMs, 150.0f);
    EXPECT_EQ (s.depthDb, 9.0f);
    EXPECT_EQ (s.q, 12.0f);
}

TEST (SlotSettings, AutomaticModesScaleTheProposals)
{
    auto in = defaults();
    in.params[slotAuto] = 1.0f;
    in.tracking.proposedQ = 7.5f;
    in.tracking.proposedAttackMs = 3.0f;
    in.tracking.proposedReleaseMs = 300.0f;
    in.tracking.proposedDepthDb = 10.0f;
    // With the knobs as in defaults() the scale is 1, so the proposals come out unchanged.
    auto s = resolveSlotSettings (in, 48000.0f);
    EXPECT_EQ (s.q, 7.5f);
    EXPECT_EQ (s.attackMs, 3.0f);
    EXPECT_EQ (s.releaseMs, 300.0f);
    EXPECT_EQ (s.depthDb, 10.0f);

    // Each knob scales its proposal by its ratio to the value in defaults(). Attack: 100 / 2 = 50,
    // times 3 ms gives 150 ms. The others run into their upper limits: release 500 / 80 * 300 =
    // 1875 stops at 800, depth 24 / 6 * 10 = 40 at 30, and Q 18 / 5 * 7.5 = 27 at 18.
    in.params[slotAttack] = 100.0f;
    in.params[slotRelease] = 500.0f;
    in.params[slotDepth] = 24.0f;
    in.params[slotQ] = 18.0f;
    s = resolveSlotSettings (in, 48000.0f);
    EXPECT_EQ (s.attackMs, 150.0f);
    EXPECT_EQ (s.releaseMs, 800.0f);
    EXPECT_EQ (s.depthDb, 30.0f);
    EXPECT_EQ (s.q, 18.0f);

    // Before the analyzer has said anything, auto proposes no depth.
    auto fresh = defaults();
    fresh.params[slotAuto] = 1.0f;
    EXPECT_EQ (resolveSlotSettings (fresh, 48000.0f).depthDb, 0.0f);
}

TEST (SlotSettings, DeEssUsesTheTrackedBandAndItsOwnQ)
{
    auto in = defaults();
    in.params[slotDeEss] = 1.0f;
    in.tracking.proposedAttackMs = 0.5f;
    in.tracking.proposedReleaseMs = 30.0f;
    auto s = resolveSlotSettings (in, 48000.0f);
    EXPECT_EQ (s.lowHz, 4500.0f);
    EXPECT_EQ (s.highHz, 9500.0f);
    // Q is the geometric centre over the width, here 6538 / 5000 = 1.31, so the Q knob's 5 plays
    // no part.
    EXPECT_NEAR (s.q, std::sqrt (4500.0f * 9500.0f) / 5000.0f, 1.0e-5f);
    EXPECT_NEAR (s.q, 1.31f, 0.01f);
    EXPECT_EQ (s.depthDb, 8.0f);
    EXPECT_EQ (s.attackMs, 0.5f);
    EXPECT_EQ (s.releaseMs, 30.0f);

    // A 50 Hz band is first widened to 5000 .. 5750. Its Q would be 5362 / 750 = 7.1 and stops at
    // the upper limit of 4. The wide band below gives 5657 / 14000 = 0.4 and is lifted to 0.7.
    in.deEss.deEssLowHz = 5000.0f;
    in.deEss.deEssHighHz = 5050.0f;
    s = resolveSlotSettings (in, 48000.0f);
    EXPECT_FLOAT_EQ (s.highHz, 5750.0f); // at least 1.15 : 1, as in the manual modes
    EXPECT_EQ (s.q, 4.0f);

    in.deEss.deEssLowHz = 2000.0f;
    in.deEss.deEssHighHz = 16000.0f;
    EXPECT_EQ (resolveSlotSettings (in, 48000.0f).q, 0.7f);
}

TEST (SlotSettings, AnalyzerEdgesReadHalfUpdatedStayABand)
{
    // A full-auto target jumping from 1000 to 3000 Hz can be read as 2222 .. 1350 Hz.
    auto in = defaults();
    in.params[slotFullAuto] = 1.0f;
    in.tracking.fullAutoLowHz = 2222.0f;
    in.tracking.fullAutoHighHz = 1350.0f;
    // The low edge is kept and the high one rebuilt from it, 2222 * 1.15 = 2555.3 Hz, so the band
    // never comes out reversed.
    const auto s = resolveSlotSettings (in, 48000.0f);
    EXPECT_EQ (s.lowHz, 2222.0f);
    EXPECT_FLOAT_EQ (s.highHz, 2222.0f * 1.15f);
}

TEST (SlotSettings, TargetCentreFollowsAProminentTrackedPeakInsideTheBand)
{
    struct Case
    {
        float trackedHz, prominenceDb;
        bool tracked;
    };
    // Both band edges count as inside, while a prominence of exactly 2 dB is not enough. NaN must
    // not pass as a tracked peak. Where tracking is refused, the centre is the geometric mean of
    // the edges, about 2598 Hz.
    const Case cases[] {
        { 1500.0f, 2.5f, true },
        { 4500.0f, 2.5f, true },
        { 3000.0f, 2.0f, false },
        { 1499.0f, 9.0f, false },
        { 4501.0f, 9.0f, false },
        { 0.0f, 0.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), 9.0f, false },
    };
    for (const auto& c : cases)
    {
        auto in = defaults();
        in.tracking.trackedHz = c.trackedHz;
        in.tracking.prominenceDb = c.prominenceDb;
        const auto s = resolveSlotSettings (in, 48000.0f);
        EXPECT_FLOAT_EQ (s.targetCentreHz, c.tracked ? c.trackedHz : std::sqrt (1500.0f * 4500.0f)) << c.trackedHz;
    }
}

TEST (SlotSettings, EdgesStayBelowHalfTheSampleRate)
{
    for (const float fs : { 8000.0f, 16000.0f, 22050.0f, 32000.0f, 40000.0f, 44100.0f, 48000.0f })
        for (const int mode : { modeManual, modeDeEss, modeFullAuto })
        {
            // The requested bands lie high on purpose: at 8 kHz the ceiling is 0.46 * 8000 = 3680
            // Hz, so the low edge has to come down as well to keep its distance.
            auto in = withBand (19000.0f, 20000.0f);
            in.params[slotDeEss] = mode == modeDeEss ? 1.0f : 0.0f;
            in.params[slotFullAuto] = mode == modeFullAuto ? 1.0f : 0.0f;
            in.deEss.deEssLowHz = 9000.0f;
            in.deEss.deEssHighHz = 16000.0f;
            in.tracking.fullAutoLowHz = 12000.0f;
            in.tracking.fullAutoHighHz = 18000.0f;
            in.tracking.trackedHz = 15000.0f;
            in.tracking.prominenceDb = 9.0f;
            const auto s = resolveSlotSettings (in, fs);
            EXPECT_LE (s.highHz, 0.46f * fs) << fs << " mode " << mode;
            // 1.149 instead of 1.15 leaves room for float rounding.
            EXPECT_LT (s.lowHz * 1.149f, s.highHz) << fs << " mode " << mode;
            EXPECT_LE (s.targetCentreHz, s.highHz);
            EXPECT_GE (s.targetCentreHz, s.lowHz);
            // From 44.1 kHz on the ceiling is 20286 Hz or more, so the requested high edges must
            // come through exactly.
            if (fs >= 44100.0f)
            {
                EXPECT_EQ (s.highHz, mode == modeManual ? 20000.0f : mode == modeDeEss ? 16000.0f : 18000.0f);
            }
        }
}

TEST (SlotSettings, ValuesFromOutsideNeverBecomeNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int mode : { modeManual, modeAuto, modeDeEss, modeFullAuto })
    {
        SlotInputs in;
        for (auto& p : in.params)
            p = nan;
        // The switches get real values again after the NaN fill, so that each mode is reached for
        // certain.
        in.params[slotOn] = 1.0f;
        in.params[slotAuto] = mode == modeAuto ? 1.0f : 0.0f;
        in.params[slotDeEss] = mode == modeDeEss ? 1.0f : 0.0f;
        in.params[slotFullAuto] = mode == modeFullAuto ? 1.0f : 0.0f;
        in.tracking.proposedQ = in.tracking.proposedAttackMs = in.tracking.proposedReleaseMs =
            in.tracking.proposedDepthDb = nan;
        in.tracking.fullAutoLowHz = in.tracking.fullAutoHighHz = in.deEss.deEssLowHz = in.deEss.deEssHighHz =
            in.deEss.deEssDepthDb = nan;
        const auto s = resolveSlotSettings (in, 48000.0f);
        for (const float v : { s.lowHz, s.highHz, s.q, s.attackMs, s.releaseMs, s.depthDb, s.targetCentreHz })
            EXPECT_TRUE (std::isfinite (v)) << "mode " << mode;
        // Being finite is not enough, as zero or a negative value would pass too; Q and the times
        // must also respect their lower limits.
        EXPECT_GE (s.q, 0.7f);
        EXPECT_GE (s.attackMs, 0.1f);
        EXPECT_GE (s.releaseMs, 5.0f);
    }
}
