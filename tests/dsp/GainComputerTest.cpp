#include "dsp/GainComputer.h"
#include "core/Levels.h"
#include "dsp/EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kivo;

TEST (GainComputer, CutFollowsExcessDepthAndCeiling)
{
    struct Case
    {
        float bandDb, fullDb, bandwidthDb, depthDb, cutDb;
    };
    const Case cases[] {
        { -20.0f, -12.0f, -10.0f, 6.0f, 0.0f },   // excess -1 dB
        { -10.0f, -12.0f, -10.0f, 6.0f, 9.0f },   // r = 9
        { -10.0f, -12.0f, -10.0f, 3.0f, 4.5f },   // r = 4.5, ceiling 4.5
        { -10.0f, -12.0f, -10.0f, 12.0f, 18.0f }, // r = 18 under the ceiling of 18
        { 0.0f, -20.0f, -10.0f, 24.0f, 24.0f },   // never more than 24 dB
        { 0.0f, -65.0f, -10.0f, 6.0f, 0.0f },     // whole signal too quiet
        { -70.0f, -80.0f, -10.0f, 6.0f, 0.0f },   // band too quiet
        { 0.0f, -20.0f, -10.0f, 0.05f, 0.0f },    // depth too small
        { -64.9f, -64.9f, -10.0f, 6.0f, 7.0f },   // just above both floors
    };
    for (const auto& c : cases)
        EXPECT_NEAR (targetGainFor (c.bandDb, c.fullDb, c.bandwidthDb, c.depthDb), std::pow (10.0f, -c.cutDb / 20.0f),
                     1.0e-5f)
            << c.bandDb << " " << c.fullDb << " " << c.depthDb;

    EXPECT_NEAR (targetGainFor (-10.0f, -12.0f, -10.0f, 6.0f), 0.355f, 0.001f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (targetGainFor (nan, -10.0f, -10.0f, 6.0f), 1.0f);
    EXPECT_EQ (targetGainFor (0.0f, nan, -10.0f, 6.0f), 1.0f);
    EXPECT_EQ (targetGainFor (0.0f, -20.0f, -10.0f, nan), 1.0f);
}

TEST (EnvelopeFollower, BroadbandTimesAreTimeConstantsAndThePeakRule)
{
    // A step is 1 - 1/e of the way up after the attack time and 1/e of the way down after
    // the release time, at any rate.
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        const float attack = onePoleCoeff (broadbandAttackMs, rate);
        const float release = onePoleCoeff (broadbandReleaseMs, rate);
        float envelope = 0.0f;
        for (long i = 0; i < std::lround (broadbandAttackMs * 0.001f * rate); ++i)
            envelopeStep (1.0f, envelope, attack, release);
        EXPECT_NEAR (envelope, 1.0f - std::exp (-1.0f), 0.03f) << rate;
        envelope = 1.0f;
        for (long i = 0; i < std::lround (broadbandReleaseMs * 0.001f * rate); ++i)
            envelopeStep (0.0f, envelope, attack, release);
        EXPECT_NEAR (envelope, std::exp (-1.0f), 0.01f) << rate;
    }

    const float attack = onePoleCoeff (broadbandAttackMs, 48000.0f);
    const float release = onePoleCoeff (broadbandReleaseMs, 48000.0f);
    float envelope = 0.0f;
    const std::vector<float> ones (32, 1.0f);
    float peak = 0.0f;
    for (int chunk = 0; chunk < 10; ++chunk)
        peak = runEnvelope (ones.data(), 32, envelope, attack, release);
    EXPECT_NEAR (envelope, 1.0f, 1.0e-6f);
    EXPECT_EQ (peak, envelope);

    // Falling: the chunk's peak is the envelope after its first sample.
    const std::vector<float> silence (32, 0.0f);
    const float before = envelope;
    peak = runEnvelope (silence.data(), 32, envelope, attack, release);
    EXPECT_FLOAT_EQ (peak, before * (1.0f - release));
    EXPECT_NEAR (envelope, before * std::pow (1.0f - release, 32.0f), 1.0e-6f);

    // Equal input counts as falling.
    float e = 0.5f;
    envelopeStep (-0.5f, e, 1.0f, 0.0f);
    EXPECT_EQ (e, 0.5f);
}

TEST (Levels, SilenceIsFiniteAndClampsSendNaNLow)
{
    EXPECT_NEAR (levelDb (0.0f), -180.0f, 0.01f);
    EXPECT_NEAR (levelDb (1.0f), 0.0f, 1.0e-5f);
    EXPECT_EQ (clampOrLow (std::numeric_limits<float>::quiet_NaN(), 40.0f, 17000.0f), 40.0f);
    EXPECT_EQ (clampOrLow (-std::numeric_limits<float>::infinity(), 40.0f, 17000.0f), 40.0f);
    EXPECT_EQ (clampOrLow (std::numeric_limits<float>::infinity(), 40.0f, 17000.0f), 17000.0f);
    EXPECT_EQ (clampOrLow (500.0f, 40.0f, 17000.0f), 500.0f);
}
