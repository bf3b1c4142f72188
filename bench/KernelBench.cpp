// The two per-sample kernels of the audio path on their own, per 512-sample block, to
// show where processBlock's time goes.
#include "core/Levels.h"
#include "dsp/BellChain.h"
#include "dsp/DetectorBank.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace kivo;

namespace
{
constexpr float fs = 48000.0f;
constexpr int frames = 512;

// The fixed seed gives the same samples on every call, so runs are comparable and the stereo case
// has identical channels.
std::vector<float> noiseBlock()
{
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    std::vector<float> v (frames);
    for (auto& x : v)
        x = noise (random);
    return v;
}

void setFrameCounters (benchmark::State& state)
{
    // For example, 1000 iterations are 512000 frames; if they take 5.12 ms, the inverted rate is
    // 10 ns per frame.
    const auto total = static_cast<double> (state.iterations()) * frames;
    state.counters["ns_per_frame"] =
        benchmark::Counter (total * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void detectorBankWithBroadband (benchmark::State& state)
{
    BandDetector detectors[4];
    // The two frequencies rise with k, from 300 and 1200 Hz for the first detector to 1200 and
    // 4800 Hz for the last.
    for (int k = 0; k < 4; ++k)
        detectors[k].design (300.0f * static_cast<float> (k + 1), 1200.0f * static_cast<float> (k + 1), fs,
                             onePoleCoeff (0.3f, fs));
    BandDetector* lanes[4] { &detectors[0], &detectors[1], &detectors[2], &detectors[3] };
    const auto input = noiseBlock();
    float broadband = 0.0f, peaks[4];
    // Steps of 32 divide the 512 frames evenly, so an iteration is 16 calls with no remainder.
    for (auto _ : state)
        for (int pos = 0; pos < frames; pos += 32)
        {
            benchmark::DoNotOptimize (runDetectorBankWithBroadband (lanes, input.data() + pos, 32, peaks, broadband,
                                                                    onePoleCoeff (0.3f, fs), onePoleCoeff (30.0f, fs)));
            // Makes pending writes to memory count as observed, so the compiler can't drop them.
            benchmark::ClobberMemory();
        }
    setFrameCounters (state);
}

static void bellChainStereo (benchmark::State& state)
{
    BellCut cuts[4];
    for (int k = 0; k < 4; ++k)
    {
        cuts[k].smoothedCentreHz = 500.0f * static_cast<float> (k + 1);
        cuts[k].setTimes (2.0f, 80.0f, fs);
    }
    BellCut* lanes[4] { &cuts[0], &cuts[1], &cuts[2], &cuts[3] };
    const float targets[4] { 0.5f, 0.6f, 0.7f, 0.8f };
    auto left = noiseBlock(), right = noiseBlock();
    for (auto _ : state)
    {
        for (int pos = 0; pos < frames; pos += 32)
        {
            // Planned again for every 32 samples, so ns_per_frame holds the planning as well as
            // the filtering.
            planBellChain (lanes, targets, fs);
            processBellChain (lanes, left.data() + pos, right.data() + pos, 0, 32);
        }
        benchmark::ClobberMemory();
    }
    setFrameCounters (state);
}

BENCHMARK (detectorBankWithBroadband);
BENCHMARK (bellChainStereo);
