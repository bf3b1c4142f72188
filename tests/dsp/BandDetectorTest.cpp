/*
 * Checks a detector that narrows the signal to a band with two high-pass and two low-pass sections
 * and follows the level of what remains. The gain tests run the four sections by hand, sample by
 * sample, to measure the filter without the envelope; the last test goes through run() and so
 * covers both. The others read the designed fields directly, and write to some of them to see what
 * a later design() keeps.
 */
#include "dsp/BandDetector.h"
#include "SignalHelpers.h"
#include "core/Levels.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace kivo;

namespace
{
constexpr float fs = 48000.0f;
// The same call with the same arguments as in designed() at 48 kHz, so the tests can compare the
// stored attack for exact equality.
const float attack48k = onePoleCoeff (0.3f, fs);

// Starts from a new detector on each call, so no earlier design is near enough to be kept in place
// of the edges asked for.
BandDetector designed (float lowHz, float highHz, float sampleRate = fs)
{
    BandDetector d;
    d.design (lowHz, highHz, sampleRate, onePoleCoeff (0.3f, sampleRate));
    return d;
}
} // namespace

// In a band two octaves wide or wider, each edge is where the two second-order sections on
// its side are 3 dB down each (the other side's take a few hundredths of a dB), at any rate;
// the attack is the broadband one.
TEST (BandDetector, EdgesAreSixDecibelsDown)
{
    for (const auto& [lowHz, highHz, rate] :
         { std::tuple { 1000.0f, 4000.0f, 48000.0f }, { 100.0f, 6400.0f, 44100.0f }, { 300.0f, 1200.0f, 96000.0f } })
    {
        auto d = designed (lowHz, highHz, rate);
        const auto bandPass = [&d] (float* x, int n)
        {
            for (int i = 0; i < n; ++i)
                x[i] = d.lowPass2.process (d.lowPass1.process (d.highPass2.process (d.highPass1.process (x[i]))));
        };
        // Two sections at -3.01 dB make -6.02 dB; the rest of the expected figure allows for the
        // pair on the other side.
        EXPECT_NEAR (measuredGainDb (bandPass, lowHz, rate), -6.04, 0.06) << lowHz << " at " << rate;
        EXPECT_NEAR (measuredGainDb (bandPass, highHz, rate), -6.04, 0.06) << highHz << " at " << rate;
        EXPECT_EQ (d.attackCoeff, onePoleCoeff (0.3f, rate));
    }
}

TEST (BandDetector, BandwidthAndReleaseTimes)
{
    struct Case
    {
        float lowHz, highHz, bandwidthDb, releaseMs;
    };
    // The bandwidth figures fit -10 dB plus 10 log10 of the width in octaves, with the width held
    // at 0.05 or more: 100 to 200 Hz is one octave and gives -10, while 1000 to 1020 Hz is 0.029
    // octave, counts as 0.05 and gives -23.01. The release times fit 2.5 periods of the low edge
    // but at least 25 ms: 2500 / 40 is 62.5 ms, and 100 Hz lands just on 25.
    const Case cases[] {
        { 100.0f, 200.0f, -10.0f, 25.0f },    { 1000.0f, 1150.0f, -16.95f, 25.0f },
        { 1000.0f, 1020.0f, -23.01f, 25.0f }, // narrower than 0.05 octave
        { 40.0f, 80.0f, -10.0f, 62.5f },      { 4500.0f, 9500.0f, -9.67f, 25.0f },
    };
    for (const auto& c : cases)
    {
        const auto d = designed (c.lowHz, c.highHz);
        EXPECT_NEAR (d.bandwidthDb, c.bandwidthDb, 0.01f) << c.lowHz << ".." << c.highHz;
        EXPECT_FLOAT_EQ (d.releaseCoeff, onePoleCoeff (c.releaseMs, fs)) << c.lowHz << ".." << c.highHz;
    }
}

TEST (BandDetector, RedesignsOnlyWhenAnEdgeMovesMoreThanOnePercent)
{
    auto d = designed (1000.0f, 2000.0f);
    const float b0 = d.highPass1.b0;
    d.design (1009.0f, 2000.0f, fs, 0.5f);
    EXPECT_EQ (d.designedLowHz, 1000.0f);
    EXPECT_EQ (d.highPass1.b0, b0);
    EXPECT_EQ (d.attackCoeff, attack48k); // not even the attack is stored

    // The move is measured from the edge last designed, not the one last asked for: 1011 is 1.1 %
    // above 1000, though only 0.2 % above the refused 1009. Small steps therefore add up to a
    // redesign.
    d.design (1011.0f, 2000.0f, fs, attack48k);
    EXPECT_EQ (d.designedLowHz, 1011.0f);
    EXPECT_NE (d.highPass1.b0, b0);

    // One edge is enough: the low one stays, and 2021 is 1.05 % above 2000.
    d.design (1011.0f, 2021.0f, fs, attack48k);
    EXPECT_EQ (d.designedHighHz, 2021.0f);

    // A mark in the filter state, to be found again after the redesign that invalidate() forces
    // for unchanged edges.
    d.highPass1.z1 = 0.25f;
    d.invalidate();
    d.design (1011.0f, 2021.0f, fs, attack48k);
    EXPECT_EQ (d.designedLowHz, 1011.0f);
    EXPECT_EQ (d.highPass1.z1, 0.25f); // a redesign keeps the filter state
    d.reset();
    EXPECT_EQ (d.highPass1.z1, 0.0f);
}

TEST (BandDetector, PassesTheBandAndRejectsAnOctaveOutside)
{
    auto d = designed (1000.0f, 4000.0f);
    const auto bandPass = [&d] (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = d.lowPass2.process (d.lowPass1.process (d.highPass2.process (d.highPass1.process (x[i]))));
    };
    // 2000 Hz is an octave from both edges, where each of the four sections loses about 0.26 dB,
    // 1.05 dB in all.
    EXPECT_NEAR (measuredGainDb (bandPass, 2000.0, fs), -1.05, 0.2);
    EXPECT_LT (measuredGainDb (bandPass, 500.0, fs), -20.0);
    EXPECT_LT (measuredGainDb (bandPass, 8000.0, fs), -20.0);
}

TEST (BandDetector, EnvelopeReadsTheBandLevel)
{
    auto d = designed (1000.0f, 4000.0f);
    std::vector<float> sine (48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * std::sin (6.2831855f * 2000.0f * static_cast<float> (i) / fs);
    float peak = 0.0f;
    // Each pass overwrites peak, so the check sees the last of 1500 chunks, long after the
    // envelope has settled. A period is 24 samples, so a chunk of 32 always holds a crest.
    for (size_t pos = 0; pos < sine.size(); pos += 32)
        peak = d.run (sine.data() + pos, 32);
    EXPECT_NEAR (levelDb (peak), levelDb (0.5f) - 1.05f, 0.3f);
}
