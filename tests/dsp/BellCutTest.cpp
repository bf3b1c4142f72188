/*
 * Checks one bell cut: how its gain and centre move, when its coefficients are computed again, and
 * what the filter does to a signal. Work goes in chunks of 32 samples, and runChunk() keeps the
 * order needed, planChunk() first and then process(). Several tests overwrite a coefficient with a
 * value the cut would not compute; if it is still there after the next call, the cached one was
 * used.
 */
#include "dsp/BellCut.h"
#include "SignalHelpers.h"
#include "core/Levels.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kivo;

namespace
{
constexpr float fs = 48000.0f;

// Writes the centre straight to smoothedCentreHz, with no glide, so the first design is made for
// exactly centreHz. A test that wants the gain to move sets the coefficients afterwards.
BellCut cutAt (float centreHz, float q, float gain)
{
    BellCut cut;
    cut.smoothedCentreHz = centreHz;
    cut.bellQ = q;
    cut.gain = gain;
    cut.attackCoeff = cut.releaseCoeff = 0.0f; // the gain holds
    return cut;
}

// One chunk of 32 samples (or the first n of one) towards targetGain.
void runChunk (BellCut& cut, float targetGain, float* channel0, float* channel1 = nullptr, int n = chunkSamples)
{
    cut.planChunk (targetGain, fs);
    cut.process (channel0, channel1, 0, n);
}
} // namespace

TEST (BellCut, TimeCoefficientsAreCachedByExactTimes)
{
    BellCut cut;
    cut.setTimes (2.0f, 80.0f, fs);
    // At 48 kHz 2 ms is 96 samples and 80 ms is 3840, and the coefficients are 1 - exp (-1 /
    // samples).
    EXPECT_NEAR (cut.attackCoeff, 0.01036f, 1.0e-5f);
    EXPECT_NEAR (cut.releaseCoeff, 0.000260f, 1.0e-6f);

    // The planted 0.5 survives a call with the same times. Changing the release alone, by half a
    // millisecond, computes the attack again as well.
    cut.attackCoeff = 0.5f;
    cut.setTimes (2.0f, 80.0f, fs);
    EXPECT_EQ (cut.attackCoeff, 0.5f);
    cut.setTimes (2.0f, 80.5f, fs);
    EXPECT_NEAR (cut.attackCoeff, 0.01036f, 1.0e-5f);
}

TEST (BellCut, GainFallsWithAttackAndRisesWithRelease)
{
    auto cut = cutAt (1000.0f, 5.0f, 1.0f);
    cut.attackCoeff = 0.1f;
    cut.releaseCoeff = 0.01f;
    std::vector<float> audio (32, 0.0f);
    runChunk (cut, 0.5f, audio.data());
    // Each sample closes a tenth of the distance left: 0.9 to the power 32 is 0.0343, so of the
    // 0.5 to go 0.0172 remains.
    EXPECT_NEAR (cut.gain, 0.5f + 0.5f * std::pow (0.9f, 32.0f), 1.0e-5f);
    EXPECT_NEAR (cut.gain, 0.5172f, 1.0e-4f);

    const float before = cut.gain;
    runChunk (cut, 1.0f, audio.data());
    // Upwards the release coefficient applies, 1 % a sample, which brings the gain from 0.517 to
    // about 0.65.
    EXPECT_NEAR (cut.gain, 1.0f - (1.0f - before) * std::pow (0.99f, 32.0f), 1.0e-5f);

    // With the target already reached the gain must not drift by even a rounding error, hence the
    // exact comparison.
    cut.gain = 0.7f;
    runChunk (cut, 0.7f, audio.data());
    EXPECT_EQ (cut.gain, 0.7f);
}

TEST (BellCut, CentreGlidesGeometrically)
{
    BellCut cut;
    cut.smoothedCentreHz = 1000.0f;
    // Each call covers 4 % of the distance left in octaves. After 17 calls 0.96 to the power 17,
    // or 0.50, of the one octave remains.
    for (int i = 0; i < 17; ++i)
        cut.glideCentre (2000.0f);
    EXPECT_NEAR (std::log2 (cut.smoothedCentreHz / 1000.0f), 0.5f, 0.01f);

    // A band that moved far away is reached at the same pace, never in one jump.
    cut.smoothedCentreHz = 100.0f;
    // The first step covers 4 % of the 5.3 octaves, from 100 to about 116 Hz.
    cut.glideCentre (4000.0f);
    EXPECT_NEAR (cut.smoothedCentreHz, 100.0f * std::pow (40.0f, 0.04f), 0.01f);
}

TEST (BellCut, DesignIsCachedByCentreQAndRate)
{
    auto cut = cutAt (1000.0f, 5.0f, 1.0f);
    std::vector<float> audio (32, 0.0f);
    runChunk (cut, 1.0f, audio.data());
    EXPECT_EQ (cut.designedCentreHz, 1000.0f);
    // alpha is sin (w) / (2 Q): divided by 10 for a Q of 5, and by 8 once the Q is 4.
    EXPECT_NEAR (cut.alpha, std::sin (6.2831855f * 1000.0f / fs) / 10.0f, 1.0e-7f);
    EXPECT_NEAR (cut.minusTwoCos, -2.0f * std::cos (6.2831855f * 1000.0f / fs), 1.0e-6f);

    cut.alpha = 0.123f; // a reused design keeps it
    runChunk (cut, 1.0f, audio.data());
    EXPECT_EQ (cut.alpha, 0.123f);

    cut.bellQ = 4.0f;
    runChunk (cut, 1.0f, audio.data());
    EXPECT_NEAR (cut.alpha, std::sin (6.2831855f * 1000.0f / fs) / 8.0f, 1.0e-7f);

    // Gain and design go back to their starting values but the centre stays. A designed centre of
    // 0 no longer matches it, so the next plan has to design again.
    cut.reset();
    EXPECT_EQ (cut.designedCentreHz, 0.0f);
    EXPECT_EQ (cut.gain, 1.0f);
    EXPECT_EQ (cut.smoothedCentreHz, 1000.0f);
}

TEST (BellCut, MeasuredResponseMatchesTheGain)
{
    for (const float gainDb : { -3.0f, -9.0f, -24.0f })
    {
        const float gain = std::pow (10.0f, gainDb / 20.0f);
        auto cut = cutAt (1000.0f, 5.0f, gain);
        const auto bell = [&cut, gain] (float* x, int n)
        {
            // A plan covers one chunk, so the signal is cut into chunks, with a shorter one where
            // n is no multiple of 32. Start gain and target are equal, so the response holds still
            // while it is measured.
            for (int pos = 0; pos < n; pos += chunkSamples)
                runChunk (cut, gain, x + pos, nullptr, std::min (chunkSamples, n - pos));
        };
        EXPECT_NEAR (measuredGainDb (bell, 1000.0, fs), gainDb, 0.05) << gainDb;
        // 125 and 8000 Hz are three octaves from the centre, where even the 24 dB cut must have
        // faded to under 0.1 dB.
        EXPECT_NEAR (measuredGainDb (bell, 125.0, fs), 0.0, 0.1) << gainDb;
        EXPECT_NEAR (measuredGainDb (bell, 8000.0, fs), 0.0, 0.1) << gainDb;
    }
}

TEST (BellCut, UnityPassesAudioAndStereoSharesCoefficients)
{
    auto cut = cutAt (3000.0f, 2.0f, 1.0f);
    std::vector<float> left (32), right (32);
    for (int i = 0; i < 32; ++i)
    {
        left[static_cast<size_t> (i)] = std::sin (0.3f * static_cast<float> (i));
        right[static_cast<size_t> (i)] = left[static_cast<size_t> (i)];
    }
    const auto original = left;
    runChunk (cut, 1.0f, left.data(), right.data());
    for (size_t i = 0; i < 32; ++i)
    {
        // At unity gain the filter still computes, so rounding may show against the input; the two
        // channels get the same input and coefficients and must agree exactly.
        EXPECT_NEAR (left[i], original[i], 1.0e-6f);
        EXPECT_EQ (left[i], right[i]);
    }
}

// A chunk's plan covers all of its 32 samples, however they are handed over: its first sample
// is filtered with the start gain's coefficients, and the gain reaches where 32 steps take it.
TEST (BellCut, AChunkInPiecesIsTheChunkWhole)
{
    auto whole = cutAt (1000.0f, 5.0f, 1.0f);
    // Halves the distance at each sample, so after 32 of them the gain is at the target well
    // within the tolerance.
    whole.attackCoeff = 0.5f;
    auto pieces = whole;
    float a[32], b[32];
    for (int i = 0; i < 32; ++i)
        a[i] = b[i] = std::sin (0.7f * static_cast<float> (i));
    runChunk (whole, 0.25f, a);
    EXPECT_NEAR (a[0], std::sin (0.0f), 1.0e-6f); // the unity filter of the start gain
    EXPECT_NEAR (whole.gain, 0.25f, 1.0e-6f);

    // Planned once for the three pieces of 1, 12 and 19 samples, 32 in all. A plan per piece would
    // move the gain on by a whole chunk each time.
    pieces.planChunk (0.25f, fs);
    for (const auto& [first, n] : { std::pair { 0, 1 }, { 1, 12 }, { 13, 19 } })
        pieces.process (b + first, nullptr, first, n);
    EXPECT_EQ (std::memcmp (a, b, sizeof a), 0);
}
