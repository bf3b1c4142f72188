#include "analysis/SlotTracker.h"
#include "SpectrumHelpers.h"
#include "analysis/ProposalRules.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace
{
std::vector<float> scratch (spectrumSize);

// One pass of tracking over lowHz .. highHz at 48 kHz, the band measured as a frame pass does.
TrackingProposal track (SlotTracker& tracker, const std::vector<float>& s, float lowHz, float highHz)
{
    auto band = bandBins (binHz48k, lowHz, highHz);
    measureBins (band, s.data(), scratch.data());
    return trackResonance (tracker, s.data(), binHz48k, lowHz, highHz, band);
}

// A steady 3 kHz sine as the Hann window shows it: bin 128 and its -6 dB neighbours.
std::vector<float> sineAt3kHz()
{
    auto s = flatSpectrum (-100.0f);
    s[127] = -6.0f;
    s[128] = 0.0f;
    s[129] = -6.0f;
    return s;
}
} // namespace

TEST (SlotTracker, FollowsASineFromTheFirstPass)
{
    SlotTracker tracker;
    const auto s = sineAt3kHz();
    auto p = track (tracker, s, 2000.0f, 5000.0f);
    EXPECT_FLOAT_EQ (p.trackedHz, 3000.0f);
    EXPECT_FLOAT_EQ (p.proposedAttackMs, 1.0f);
    EXPECT_FLOAT_EQ (p.proposedReleaseMs, 30.0f);
    EXPECT_FLOAT_EQ (p.prominenceDb, 50.0f); // half of the 100 dB rise
    EXPECT_FLOAT_EQ (p.proposedDepthDb, 16.0f);
    EXPECT_FLOAT_EQ (p.proposedQ, 5.0f + (16.0f - 5.0f) * 0.15f);

    const float previousQ = p.proposedQ;
    p = track (tracker, s, 2000.0f, 5000.0f);
    EXPECT_FLOAT_EQ (p.proposedQ, previousQ + (16.0f - previousQ) * 0.15f);
}

TEST (SlotTracker, GlidesGeometricallyAndHoldsOnWeakPasses)
{
    SlotTracker tracker;
    tracker.smoothedHz = 2000.0f;
    tracker.smoothedQ = 7.0f;
    auto s = flatSpectrum (-50.0f);

    s[128] = -48.0f; // exactly 2 dB: the frequency holds
    auto p = track (tracker, s, 1000.0f, 5000.0f);
    EXPECT_EQ (p.trackedHz, 2000.0f);
    EXPECT_EQ (p.proposedQ, 7.0f);

    s[128] = -47.0f; // exactly 3 dB: the frequency moves, the Q holds
    p = track (tracker, s, 1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ (p.trackedHz, 2000.0f * std::pow (1.5f, 0.3f));
    EXPECT_EQ (p.proposedQ, 7.0f);

    s[128] = -40.0f;
    p = track (tracker, s, 1000.0f, 5000.0f);
    EXPECT_NE (p.proposedQ, 7.0f);
}

TEST (SlotTracker, SearchBandEdgesAndTies)
{
    SlotTracker tracker;
    auto s = flatSpectrum (-60.0f);
    s[90] = -10.0f;
    s[100] = -10.0f; // an equal maximum higher up: the lower bin is the peak
    auto p = track (tracker, s, 2000.0f, 5000.0f);
    EXPECT_FLOAT_EQ (p.trackedHz, 90.0f * binHz48k);

    // A band of one bin at the top still searches three bins.
    SlotTracker top;
    s = flatSpectrum (-60.0f);
    s[1023] = -10.0f;
    p = track (top, s, 23990.0f, 24000.0f);
    EXPECT_FLOAT_EQ (p.trackedHz, 1023.0f * binHz48k);
}

TEST (SlotTracker, SibilanceRoleAndFadingWithoutTarget)
{
    const SibilanceDetector sibilance; // centroid 6500, band 4500 .. 9500, depth 8
    const auto p = proposeForSibilance (sibilance);
    EXPECT_EQ (p.trackedHz, 6500.0f);
    EXPECT_EQ (p.prominenceDb, 8.0f);
    EXPECT_NEAR (p.proposedQ, 1.307f, 0.001f);
    EXPECT_EQ (p.proposedAttackMs, 0.5f);
    EXPECT_EQ (p.proposedReleaseMs, 30.0f);
    EXPECT_EQ (p.proposedDepthDb, 8.0f);

    SlotTracker tracker;
    tracker.smoothedProminenceDb = 10.0f;
    int passes = 0;
    while (depthForProminence (fadeWithoutTarget (tracker)) > 0.0f)
        ++passes;
    EXPECT_NEAR (tracker.smoothedProminenceDb, 10.0f * std::pow (0.85f, static_cast<float> (passes + 1)), 1.0e-4f);
    EXPECT_LE (tracker.smoothedProminenceDb, 3.0f);
    EXPECT_EQ (depthForProminence (3.0f), 0.0f);
    EXPECT_FLOAT_EQ (depthForProminence (20.8f), 16.0f);
}

TEST (SlotTracker, ProposedTimesFollowTheCentre)
{
    EXPECT_FLOAT_EQ (attackForCentre (1000.0f), 3.0f);
    EXPECT_FLOAT_EQ (releaseForAttack (3.0f), 30.0f);
    EXPECT_FLOAT_EQ (attackForCentre (100.0f), 30.0f);
    EXPECT_FLOAT_EQ (releaseForAttack (30.0f), 300.0f);
    EXPECT_FLOAT_EQ (attackForCentre (8000.0f), 0.5f);
}
