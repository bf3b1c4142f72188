/*
 * Checks that planning and filtering up to four bell cuts together gives the same samples and the
 * same state as running them one by one in slot order. Two sets of cuts start equal and get the
 * same noise, targets and centres; one goes through planChunk() and process(), the other through
 * the chain functions. A null lane stands for a slot that is off, which must leave both the audio
 * and that slot's cut alone.
 */
#include "dsp/BellChain.h"
#include "core/Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace kivo;

// The chain must give exactly what the cuts give one after the other, with the chunk whole,
// when it filters the chunk in pieces of any size.
TEST (BellChain, MatchesCutsInSeriesBitForBit)
{
    std::mt19937 random (21);
    std::normal_distribution<float> noise (0.0f, 0.4f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // From 1 to 31, so the first and last pieces are never empty; two equal draws leave the middle
    // one with no samples.
    std::uniform_int_distribution<int> cutAt (1, 31);

    for (const bool stereo : { false, true })
    {
        BellCut serial[4], chained[4];
        const float centres[4] { 150.0f, 900.0f, 3000.0f, 9000.0f };
        for (int k = 0; k < 4; ++k)
        {
            serial[k].smoothedCentreHz = centres[k];
            serial[k].bellQ = 1.0f + 4.0f * static_cast<float> (k);
            serial[k].setTimes (0.5f + static_cast<float> (k), 40.0f, 44100.0f);
            // Copied after setTimes(), so both sets start with identical coefficients, centre and
            // gain.
            chained[k] = serial[k];
        }

        for (int chunk = 0; chunk < 400; ++chunk)
        {
            float left[32], right[32];
            for (int i = 0; i < 32; ++i)
            {
                left[i] = noise (random);
                right[i] = noise (random);
            }
            float serialLeft[32], serialRight[32];
            std::copy (left, left + 32, serialLeft);
            std::copy (right, right + 32, serialRight);

            BellCut* lanes[4] {};
            float targets[4] {};
            for (int k = 0; k < 4; ++k)
            {
                // Changes every 40 chunks: slot 0 is out for chunks 0 to 39, none for 40 to 79,
                // then slots 3, 2 and 1 in turn. A cut thus has to resume from the state it was
                // left with.
                if ((chunk / 40 + k) % 5 == 0)
                    continue; // this slot sits the chunk out
                lanes[k] = &chained[k];
                targets[k] = 0.06f + 0.94f * unit (random);
                if (chunk % 13 == 0)
                {
                    serial[k].smoothedCentreHz *= 1.01f; // a gliding centre forces a redesign
                    chained[k].smoothedCentreHz = serial[k].smoothedCentreHz;
                }
                // Planned and run inside the slot loop, so each cut filters what the one before it
                // left in the buffers.
                serial[k].planChunk (targets[k], 44100.0f);
                serial[k].process (serialLeft, stereo ? serialRight : nullptr, 0, 32);
            }
            planBellChain (lanes, targets, 44100.0f);
            int cuts[2] { cutAt (random), cutAt (random) };
            std::sort (std::begin (cuts), std::end (cuts));
            // Cuts at 5 and 20 give pieces of 5, 15 and 12 samples. The plan is made once for the
            // whole chunk, so each call passes its first sample's place in the chunk as well as
            // the shifted pointers.
            for (const auto& [first, end] : { std::pair { 0, cuts[0] }, { cuts[0], cuts[1] }, { cuts[1], 32 } })
                processBellChain (lanes, left + first, stereo ? right + first : nullptr, first, end - first);

            for (int i = 0; i < 32; ++i)
            {
                ASSERT_EQ (left[i], serialLeft[i]) << "chunk " << chunk << ", sample " << i;
                if (stereo)
                {
                    ASSERT_EQ (right[i], serialRight[i]) << "chunk " << chunk << ", sample " << i;
                }
            }
            // Slots that sat out are compared too. State differences would spoil later chunks, so
            // the asserts stop at the chunk where one first shows.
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
    // Real cuts as targets, which must have no effect while the lanes are null.
    const float targets[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    float audio[32];
    // Even samples are -0.0. Adding +0.0 would turn them into +0.0, which == takes as equal but
    // the memcmp below does not.
    for (int i = 0; i < 32; ++i)
        audio[i] = i % 2 == 0 ? -0.0f : 0.1f * static_cast<float> (i);
    float original[32];
    std::copy (audio, audio + 32, original);
    planBellChain (lanes, targets, 48000.0f);
    processBellChain (lanes, audio, nullptr, 0, 32);
    EXPECT_EQ (std::memcmp (audio, original, sizeof audio), 0);
}
