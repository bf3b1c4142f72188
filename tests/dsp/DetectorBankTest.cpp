/*
 * Checks that running four band detectors and the broadband envelope together gives the same peaks
 * and state as running each alone. Both sides start from copies of the same designs and read the
 * same noise; the bank goes first, so it must leave the samples as they are for the single runs
 * after it.
 */
#include "dsp/DetectorBank.h"
#include "core/Levels.h"
#include "dsp/EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <random>

using namespace kivo;

// The bank must give exactly what each detector and the broadband follower give on their own.
TEST (DetectorBank, MatchesSingleDetectorsBitForBit)
{
    std::mt19937 random (9);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    const float bands[4][2] { { 40.0f, 90.0f }, { 300.0f, 1200.0f }, { 2000.0f, 8000.0f }, { 9000.0f, 19000.0f } };

    BandDetector single[4], banked[4];
    for (int k = 0; k < 4; ++k)
    {
        single[k].design (bands[k][0], bands[k][1], 44100.0f, onePoleCoeff (0.3f, 44100.0f));
        banked[k] = single[k];
    }

    const float attack = onePoleCoeff (0.3f, 44100.0f), release = onePoleCoeff (30.0f, 44100.0f);
    float bankedBroadband = 0.0f, singleBroadband = 0.0f;
    for (int chunk = 0; chunk < 300; ++chunk)
    {
        // Runs through the lengths 1 to 32 again and again, so part-filled chunks are covered too.
        const int n = 1 + chunk % 32;
        float samples[32];
        // 25 loud chunks, then 25 at a thousandth of the level, 60 dB down, so the envelopes both
        // rise and fall.
        for (int i = 0; i < n; ++i)
            samples[i] = noise (random) * (chunk % 50 < 25 ? 1.0f : 0.001f);

        // Lane 1 sits out every third chunk, as a switched-off slot would.
        BandDetector* lanes[4] { &banked[0], chunk % 3 == 0 ? nullptr : &banked[1], &banked[2], &banked[3] };
        float peaks[4];
        const float broadbandPeak =
            runDetectorBankWithBroadband (lanes, samples, n, peaks, bankedBroadband, attack, release);
        ASSERT_EQ (broadbandPeak, runEnvelope (samples, n, singleBroadband, attack, release)) << "chunk " << chunk;
        ASSERT_EQ (bankedBroadband, singleBroadband);

        for (int k = 0; k < 4; ++k)
        {
            // The single detector skips the chunk as well, which keeps the pair in step. The peak
            // of a null lane is not read.
            if (lanes[k] == nullptr)
                continue;
            const float expected = single[k].run (samples, n);
            ASSERT_EQ (peaks[k], expected) << "lane " << k << ", chunk " << chunk;
            ASSERT_EQ (banked[k].envelope, single[k].envelope);
            ASSERT_EQ (banked[k].lowPass2.z1, single[k].lowPass2.z1);
            ASSERT_EQ (banked[k].highPass1.z2, single[k].highPass1.z2);
        }
    }
}
