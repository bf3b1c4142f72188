// The report's cut analysis reads a known cut as that cut, in its band.

#include "report/CutAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr double rateHz = 48000.0;

// Two seconds: two sines over a noise floor at -60 dBFS, faded in and out, then 0.2 s of the
// floor alone; in the output the sine at `cutHz` is lowered by `cutDb`. Through the analysis
// in blocks, as a render hands them over. `clean`: the two sines alone, from the first sample
// to the last, without fades.
CutAnalysis::Summary analyse (double cutHz, double cutDb, bool clean = false)
{
    constexpr int frames = 96000, block = 512;
    const double soundEndsSeconds = clean ? 1.0e9 : 1.8, fadeSeconds = clean ? 1.0e-9 : 0.05;
    CutAnalysis analysis (rateHz, 1, frames, 200, 230);
    juce::AudioBuffer<float> input (1, block), output (1, block);
    const double kept = std::pow (10.0, -cutDb / 20.0);
    std::mt19937 random (3);
    std::uniform_real_distribution<double> noise (-1.0e-3, 1.0e-3);
    for (int start = 0; start < frames; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (start + i) / rateHz;
            const double edge = std::clamp (std::min (t, soundEndsSeconds - t) / fadeSeconds, 0.0, 1.0);
            const double fade = 0.5 - 0.5 * std::cos (M_PI * edge);
            const double floor = clean ? 0.0 : noise (random);
            const double steady = 0.2 * fade * std::sin (2.0 * M_PI * 300.0 * t);
            const double cut = 0.2 * fade * std::sin (2.0 * M_PI * cutHz * t);
            input.setSample (0, i, static_cast<float> (floor + steady + cut));
            output.setSample (0, i, static_cast<float> (floor + steady + kept * cut));
        }
        analysis.add (input, output, block);
    }
    analysis.finish();
    return analysis.summary();
}
} // namespace

TEST (CutAnalysis, AKnownCutReadsAsThatCutInItsBand)
{
    for (const auto& [hz, db] : { std::pair { 5000.0, 6.0 }, { 1000.0, 3.0 }, { 12000.0, 9.0 } })
    {
        SCOPED_TRACE (hz);
        const auto summary = analyse (hz, db);
        EXPECT_NEAR (summary.largestCutDb, db, 0.2);
        EXPECT_NEAR (std::log2 (summary.largestCutHz / hz), 0.0, 1.0 / 3.0); // the centre of its third octave
        EXPECT_NEAR (std::log2 (summary.mostRemovedHz / hz), 0.0, 1.0 / 6.0);
        EXPECT_NEAR (summary.shareOfTimeCutOver1Db, 0.9, 0.02); // while the sines sound
    }
}

// Where a file starts and ends mid-sound, the frames that reach past its edges spread the sines
// over the whole spectrum, in the input and the output alike but not equally: a quiet band's
// share of that leakage is no cut, and nothing lies outside the file.
TEST (CutAnalysis, AFileThatStartsAndEndsMidSoundReadsOnlyItsCut)
{
    for (const auto& [hz, db] : { std::pair { 5000.0, 3.0 }, { 1000.0, 3.0 } })
    {
        SCOPED_TRACE (hz);
        const auto summary = analyse (hz, db, true);
        EXPECT_NEAR (summary.largestCutDb, db, 0.2);
        EXPECT_NEAR (std::log2 (summary.largestCutHz / hz), 0.0, 1.0 / 3.0);
        EXPECT_GE (summary.largestCutSeconds, 0.0);
        EXPECT_LE (summary.largestCutSeconds, 2.0);
        EXPECT_LE (summary.mostRemovedSeconds, 2.0);
    }
}

TEST (CutAnalysis, NothingRemovedReadsAsNoCut)
{
    const auto summary = analyse (5000.0, 0.0);
    EXPECT_LT (summary.largestCutDb, 0.05);
    EXPECT_EQ (summary.shareOfTimeCutOver1Db, 0.0);
}
