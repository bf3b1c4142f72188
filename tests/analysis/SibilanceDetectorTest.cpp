/*
 * Feeds the detector synthetic speech spectra and checks its running average, detection, hold,
 * band and depth against worked numbers. The detector carries its state from one update() to the
 * next, so each test starts with a new one and the order of its spectra matters. The bin ranges
 * are tested first because the synthetic levels are built on them.
 */
#include "analysis/SibilanceDetector.h"
#include "SpectrumHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kivo;

namespace
{
// Body (300 .. 3000 Hz) and sibilance (4500 .. 11000 Hz) at the given levels, the rest silent.
std::vector<float> speech (float bodyDb, float sibilanceDb)
{
    // A level is that of the whole range, spread over its bins: -30 dB over the 116 body bins is
    // about -50.6 dB in each. The two ranges share no bin, so neither call overwrites the other.
    auto s = flatSpectrum (-150.0f);
    setRangeLevel (s, binHz48k, 300.0f, 3000.0f, bodyDb);
    setRangeLevel (s, binHz48k, 4500.0f, 11000.0f, sibilanceDb);
    return s;
}
} // namespace

TEST (BinEnergy, RangesAt48kHz)
{
    struct Case
    {
        float lowHz, highHz;
        int first, end;
    };
    // Edges round down to bins of 23.4375 Hz and the end is exclusive: 300 Hz is bin 12.8 and
    // starts at 12. A range below bin 1 or beyond the top still yields one bin.
    const Case cases[] { { 4500.0f, 11000.0f, 192, 469 },
                         { 300.0f, 3000.0f, 12, 128 },
                         { 3000.0f, 13000.0f, 128, 554 },
                         { 10.0f, 20.0f, 1, 2 },
                         { 30000.0f, 40000.0f, 1022, 1023 } };
    for (const auto& c : cases)
    {
        int first = 0, end = 0;
        binRange (binHz48k, c.lowHz, c.highHz, first, end);
        EXPECT_EQ (first, c.first) << c.lowHz;
        EXPECT_EQ (end, c.end) << c.lowHz;
    }
    const auto s = speech (-30.0f, -50.0f);
    EXPECT_NEAR (binRangeLevelDb (s.data(), binHz48k, 300.0f, 3000.0f), -30.0f, 1.0e-3f);
}

TEST (SibilanceDetector, QuietBodyOrQuietSibilanceDetectsNothing)
{
    SibilanceDetector d;
    auto s = speech (-75.0f, -20.0f);
    d.update (s.data(), binHz48k);
    // A pass with too quiet a body leaves the average exactly as it was, although its ratio would
    // be 55 dB.
    EXPECT_EQ (d.ratioAverageDb, -20.0f);
    EXPECT_FALSE (d.detecting);

    s = speech (-50.0f, -65.0f);
    d.update (s.data(), binHz48k);
    EXPECT_NEAR (d.ratioAverageDb, -20.0f + (-15.0f + 20.0f) * 0.02f, 1.0e-3f);
    EXPECT_FALSE (d.detecting);
    EXPECT_EQ (d.bandDepthDb, 8.0f);
}

TEST (SibilanceDetector, SixDbAboveTheAverageDetectsAndMovesBandAndDepth)
{
    SibilanceDetector d;
    const auto s = speech (-30.0f, -44.0f); // ratio -14 dB, 6 dB above the average of -20
    d.update (s.data(), binHz48k);
    EXPECT_NEAR (d.ratioAverageDb, -19.88f, 1.0e-3f);
    EXPECT_TRUE (d.detecting);
    EXPECT_EQ (d.holdPasses, 40);
    // The depth uses the excess over the average just updated: -14 + 19.88 = 5.88, which aims at
    // 8.704 dB; a fifth of the way from 8 gives about 8.14.
    EXPECT_NEAR (d.bandDepthDb, 8.0f + (5.88f * 0.8f + 4.0f - 8.0f) * 0.2f, 1.0e-3f);

    // The centroid of a flat 4.5 .. 11 kHz band moves 35 % of the way, and the band follows.
    EXPECT_GT (d.centroidHz, 6500.0f);
    const float centroid = d.centroidHz;
    EXPECT_NEAR (d.bandLowHz, 4500.0f + (centroid / 1.5f - 4500.0f) * 0.15f, 0.01f);
    EXPECT_NEAR (d.bandHighHz, 9500.0f + (centroid * 1.6f - 9500.0f) * 0.15f, 0.01f);
}

TEST (SibilanceDetector, HoldsDetectionForThirtyNinePassesAfterTheLast)
{
    SibilanceDetector d;
    const auto burst = speech (-30.0f, -44.0f);
    const auto quiet = speech (-30.0f, -100.0f);
    d.update (burst.data(), binHz48k);
    // Read after the burst has moved the band, so the comparison at the end covers the held passes
    // too.
    const float band = d.bandLowHz;
    for (int pass = 1; pass <= 39; ++pass)
    {
        d.update (quiet.data(), binHz48k);
        EXPECT_TRUE (d.detecting) << pass;
    }
    d.update (quiet.data(), binHz48k);
    EXPECT_FALSE (d.detecting);
    EXPECT_EQ (d.bandLowHz, band); // the band moves only while detecting
}

TEST (SibilanceDetector, NonFiniteStateReturnsToItsInitialValues)
{
    SibilanceDetector d;
    d.ratioAverageDb = std::numeric_limits<float>::quiet_NaN();
    d.bandDepthDb = std::numeric_limits<float>::infinity();
    const auto s = speech (-30.0f, -44.0f);
    d.update (s.data(), binHz48k);
    // Exactly -20: the ratio of this pass is not mixed in, which would have given -19.88.
    EXPECT_EQ (d.ratioAverageDb, -20.0f);
    EXPECT_TRUE (std::isfinite (d.bandDepthDb));
}
