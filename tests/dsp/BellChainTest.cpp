#include "dsp/BellChain.h"
#include "core/Levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kivo;

// The chain must give exactly what the cuts give one after the other.
TEST (BellChain, MatchesCutsInSeriesBitForBit)
{
    std::mt19937 random (21);
    std::normal_distribution<float> noise (0.0f, 0.4f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const bool stereo : { false, true })
    {
        BellCut serial[4], chained[4];
        const float centres[4] { 150.0f, 900.0f, 3000.0f, 9000.0f };
        for (int k = 0; k < 4; ++k)
        {
            serial[k].smoothedCentreHz = centres[k];
            serial[k].bellQ = 1.0f + 4.0f * static_cast<float> (k);
            serial[k].setTimes (0.5f + static_cast<float> (k), 40.0f, 44100.0f);
            chained[k] = serial[k];
        }

        for (int chunk = 0; chunk < 400; ++chunk)
        {
            const int n = 1 + (chunk * 7) % 32;
            float left[32], right[32];
            for (int i = 0; i < n; ++i)
            {
                left[i] = noise (random);
                right[i] = noise (random);
            }
            float serialLeft[32], serialRight[32];
            std::copy (left, left + n, serialLeft);
            std::copy (right, right + n, serialRight);

            BellCut* lanes[4] {};
            float targets[4] {};
            for (int k = 0; k < 4; ++k)
            {
                if ((chunk / 40 + k) % 5 == 0)
                    continue; // this slot sits the chunk out
                lanes[k] = &chained[k];
                targets[k] = 0.06f + 0.94f * unit (random);
                if (chunk % 13 == 0)
                {
                    serial[k].smoothedCentreHz *= 1.01f; // a gliding centre forces a redesign
                    chained[k].smoothedCentreHz = serial[k].smoothedCentreHz;
                }
                serial[k].process (targets[k], serialLeft, stereo ? serialRight : nullptr, n, 44100.0f);
            }
            processBellChain (lanes, targets, left, stereo ? right : nullptr, n, 44100.0f);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (left[i], serialLeft[i]) << "chunk " << chunk << ", sample " << i;
                if (stereo)
                {
                    ASSERT_EQ (right[i], serialRight[i]) << "chunk " << chunk << ", sample " << i;
                }
            }
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ (chained[k].gain, serial[k].gain);
                ASSERT_EQ (chained[k].history[0].y1, serial[k].history[0].y1);
                ASSERT_EQ (chained[k].history[1].x2, serial[k].history[1].x2);
                ASSERT_EQ (chained[k].designedCentreHz, serial[k].designedCentreHz);
            }
        }
    }
}

TEST (BellChain, NoActiveLanePassesAudioUntouched)
{
    BellCut* lanes[4] {};
    const float targets[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    float audio[32];
    for (int i = 0; i < 32; ++i)
        audio[i] = i % 2 == 0 ? -0.0f : 0.1f * static_cast<float> (i);
    float original[32];
    std::copy (audio, audio + 32, original);
    processBellChain (lanes, targets, audio, nullptr, 32, 48000.0f);
    EXPECT_EQ (std::memcmp (audio, original, sizeof audio), 0);
}
