/*
 * Checks the smoothing and decay of a dB spectrum, and the display bands read from it, against
 * worked numbers. Smoothing and decay change the array in place, so consecutive calls within a
 * test build on the levels the earlier ones left.
 */
#include "analysis/SpectrumSmoothing.h"
#include "SpectrumHelpers.h"
#include "analysis/DisplayBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace kivo;

TEST (SpectrumSmoothing, RisesFiftyFiveAndFallsEighteenPercent)
{
    auto s = flatSpectrum (-100.0f);
    std::vector<float> magnitudes (2048, 512.0f); // 0 dB everywhere
    magnitudes[7] = 512.0e-5f;                    // -100 dB
    smoothSpectrum (magnitudes.data(), s.data());
    // From -100 dB, 55 % of the way to 0 dB is -45; the later fall covers 18 % of the 55 dB back
    // to -100 and ends at -54.9.
    EXPECT_NEAR (s[5], -45.0f, 1.0e-3f);
    EXPECT_NEAR (s[7], -100.0f, 1.0e-3f);
    EXPECT_EQ (s[0], -100.0f); // bin 0 is never touched

    std::fill (magnitudes.begin(), magnitudes.end(), 512.0e-5f);
    smoothSpectrum (magnitudes.data(), s.data());
    EXPECT_NEAR (s[5], -45.0f - 55.0f * 0.18f, 1.0e-3f);

    std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);
    // Each pass leaves 82 % of the distance, so after 200 passes nothing measurable remains above
    // the -180 dB that a zero magnitude gives.
    for (int i = 0; i < 200; ++i)
        smoothSpectrum (magnitudes.data(), s.data());
    EXPECT_NEAR (s[5], -180.0f, 0.01f); // silence
}

TEST (SpectrumSmoothing, ANonFiniteBinStartsAgainFromSilence)
{
    auto s = flatSpectrum (-30.0f);
    s[9] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> magnitudes (2048, 512.0f);
    magnitudes[3] = std::numeric_limits<float>::quiet_NaN();
    magnitudes[4] = std::numeric_limits<float>::infinity();
    smoothSpectrum (magnitudes.data(), s.data());
    EXPECT_EQ (s[3], -100.0f);
    EXPECT_EQ (s[4], -100.0f);
    // The magnitude here is a valid 0 dB, yet the pass only resets the bin; a rise to -45 dB would
    // need the next one.
    EXPECT_EQ (s[9], -100.0f);
    magnitudes[3] = 512.0f;
    smoothSpectrum (magnitudes.data(), s.data());
    EXPECT_NEAR (s[3], -45.0f, 1.0e-3f);
}

TEST (SpectrumSmoothing, DecayFallsPointEightDbDownToMinus100)
{
    auto s = flatSpectrum (-50.0f);
    s[2] = -150.0f;
    // A full step would reach -100.3, so the floor cuts it short.
    s[3] = -99.5f;
    decaySpectrum (s.data());
    EXPECT_FLOAT_EQ (s[1], -50.8f);
    EXPECT_EQ (s[2], -100.0f); // raised to the floor
    EXPECT_EQ (s[3], -100.0f);
}

// Many decay steps at once give what the steps one by one give, bit for bit.
TEST (SpectrumSmoothing, DecayStepsAtOnceAreTheStepsOneByOne)
{
    std::vector<float> start (1024);
    for (size_t k = 0; k < start.size(); ++k)
        start[k] = -190.0f + 0.37f * static_cast<float> (k); // below the floor and far above it

    // 300 steps take off 240 dB, which leaves some bins at the floor and others still falling.
    // Repeated subtraction rounds at each step, so one subtraction of the whole amount could
    // differ in the last bits.
    for (const uint32_t steps : { 1u, 7u, 300u, 100000u })
    {
        auto oneByOne = start, atOnce = start;
        oneByOne[20] = atOnce[20] = 0.0f;
        // A thousand single steps stand for the 100000: the highest start, about 188.5 dB, is at
        // the floor after 361.
        for (uint32_t i = 0; i < std::min (steps, 1000u); ++i)
            decaySpectrum (oneByOne.data());
        decaySpectrum (atOnce.data(), steps);
        EXPECT_EQ (oneByOne, atOnce) << steps << " steps";
    }
}

TEST (DisplayBands, TableAt48And96kHz)
{
    struct Case
    {
        float rate;
        int band, firstBin, endBin;
        float centreBin;
    };
    // A centre of -1 is not compared. Twice the sample rate makes bins twice as wide, so band 79
    // goes from 782 .. 854 to 391 .. 427.
    const Case cases[] {
        { 48000.0f, 0, 1, 2, 1.0f },
        { 48000.0f, 40, 26, 30, -1.0f },
        { 48000.0f, 79, 782, 854, -1.0f },
        { 96000.0f, 79, 391, 427, -1.0f },
    };
    for (const auto& c : cases)
    {
        DisplayBand bands[numDisplayBands];
        buildDisplayBands (c.rate, bands);
        EXPECT_EQ (bands[c.band].firstBin, c.firstBin) << c.rate << " band " << c.band;
        EXPECT_EQ (bands[c.band].endBin, c.endBin) << c.rate << " band " << c.band;
        if (c.centreBin > 0.0f)
        {
            EXPECT_EQ (bands[c.band].centreBin, c.centreBin);
        }
    }

    DisplayBand bands[numDisplayBands];
    buildDisplayBands (48000.0f, bands);
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ (bands[k].endBin, bands[k].firstBin + 1) << k; // all interpolate
    for (int k = 27; k < numDisplayBands; ++k)
        EXPECT_GT (bands[k].endBin, bands[k].firstBin + 1) << k; // all take the maximum
}

TEST (DisplayBands, LevelsTakeTheLoudestBinOrInterpolate)
{
    auto s = flatSpectrum (-130.0f);
    s[27] = -40.0f;
    s[29] = -35.0f;
    // Bin 29 is the last one inside the exclusive end, and its maximum counts however far it lies
    // from the centre.
    EXPECT_EQ (displayBandLevelDb ({ 26, 30, 27.9f }, s.data()), -35.0f);
    EXPECT_EQ (displayBandLevelDb ({ 30, 34, 31.0f }, s.data()), -120.0f); // never below -120

    s[2] = -10.0f;
    s[3] = -20.0f;
    // A band of one bin reads between neighbours, here also bin 3 outside the band: -10 + 0.25 *
    // (-20 + 10) = -12.5.
    EXPECT_FLOAT_EQ (displayBandLevelDb ({ 2, 3, 2.25f }, s.data()), -12.5f);
}
