// processBlock at 48 kHz in 512-sample blocks. Counters: ns per sample frame and the
// multiple of real time (frames per second / 48000). The frame passes of the analysis run
// inside processBlock and count. And single blocks at playback: the worst and the 99th
// percentile against the block's real-time budget.
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace kivo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalLength = 48000; // one second, looped

enum class Signal
{
    noise,
    resonance // a loud sine in the middle of every slot's band keeps them all cutting
};

// All channels carry the same samples, and the fixed seed repeats them from run to run.
juce::AudioBuffer<float> makeSignal (int channels, Signal kind)
{
    juce::AudioBuffer<float> buffer (channels, signalLength);
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    for (int i = 0; i < signalLength; ++i)
    {
        float v = noise (random);
        // The noise shrinks to a deviation of 0.01 under a sine of amplitude 0.5. 4000 Hz is the
        // geometric centre of the 2000 to 8000 Hz band that setUp gives the slots.
        if (kind == Signal::resonance)
            v = 0.05f * v + static_cast<float> (0.5 * std::sin (6.283185307179586 * 4000.0 * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, v);
    }
    return buffer;
}

enum class Render
{
    playback,
    playbackDeEss,  // every slot on in De-Ess
    exportFullAuto, // offline, every slot on in full auto
    playbackFullAuto
};

// Both callers run this before prepareToPlay, so the offline flag and the slot values are already
// in place when the processor prepares. Slots from slotsOn upwards are left as they were
// constructed.
void setUp (KivoAudioProcessor& processor, int slotsOn, Signal kind, Render render)
{
    processor.setNonRealtime (render == Render::exportFullAuto);
    for (int s = 0; s < slotsOn; ++s)
    {
        exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
        // Plain playback sets neither switch and so stays manual; the export and the Full Auto
        // playback share the last branch.
        if (render == Render::playbackDeEss)
            exchangeOf (processor).rawParams[s][slotDeEss]->store (1.0f);
        else if (render != Render::playback)
            exchangeOf (processor).rawParams[s][slotFullAuto]->store (1.0f);
        exchangeOf (processor).rawParams[s][slotDepth]->store (24.0f);
        if (kind == Signal::resonance)
        {
            // One band for all slots, so that they all meet the same sine. With noise they keep
            // the bands they were constructed with.
            exchangeOf (processor).rawParams[s][slotLowCut]->store (2000.0f);
            exchangeOf (processor).rawParams[s][slotHiCut]->store (8000.0f);
        }
    }
}

// Each call builds a fresh processor and times it from its first block, with no settling time,
// unlike blockTimesFourFullAuto.
void runProcessBlock (benchmark::State& state, int channels, int slotsOn, Signal kind, Render render = Render::playback)
{
    KivoAudioProcessor processor;
    setUp (processor, slotsOn, kind, render);
    processor.setPlayConfigDetails (channels, channels, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = makeSignal (channels, kind);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;

    for (auto _ : state)
    {
        // processBlock works in place, so the input has to be copied in again each time. This copy
        // is inside the timed loop and counts in the figures.
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, pos, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        // Wrapping at 47488 keeps pos + 512 within the 48000 samples. After 47104 comes 47616,
        // which wraps to 128, so the next round starts at another offset.
        pos = (pos + blockSize) % (signalLength - blockSize);
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of run time: 48000 frames handled in 0.01 s give 100.
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    // The fourth slot's reduction as the last block left it, which tells whether that slot was
    // cutting at the end.
    state.counters["slot4_gr_db"] = exchangeOf (processor).slotStatus[3].gainReductionDb.load();
}
} // namespace

static void allSlotsOff (benchmark::State& state) { runProcessBlock (state, 2, 0, Signal::noise); }
static void fourManualSlotsOnNoise (benchmark::State& state) { runProcessBlock (state, 2, 4, Signal::noise); }
static void fourDeEssSlotsOnNoise (benchmark::State& state)
{
    runProcessBlock (state, 2, 4, Signal::noise, Render::playbackDeEss);
}
static void fourSlotsCutting (benchmark::State& state) { runProcessBlock (state, 2, 4, Signal::resonance); }
static void fourSlotsCuttingMono (benchmark::State& state) { runProcessBlock (state, 1, 4, Signal::resonance); }

static void exportFourFullAutoSlots (benchmark::State& state)
{
    runProcessBlock (state, 2, 4, Signal::resonance, Render::exportFullAuto);
}

// Playback in blocks of `size` with four Full Auto slots cutting a resonance: one block in
// 512 samples holds a frame pass. Every block is timed on its own.
static void blockTimesFourFullAuto (benchmark::State& state)
{
    const int size = static_cast<int> (state.range (0));
    KivoAudioProcessor processor;
    setUp (processor, 4, Signal::resonance, Render::playbackFullAuto);
    processor.setPlayConfigDetails (2, 2, sampleRate, size);
    processor.prepareToPlay (sampleRate, size);

    const auto source = makeSignal (2, Signal::resonance);
    juce::AudioBuffer<float> block (2, size);
    juce::MidiBuffer midi;
    int pos = 0;
    const auto next = [&]
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, pos, size);
        pos = (pos + size) % (signalLength - size);
    };
    // 750 blocks of 64, or 93 blocks of 512, none of them timed.
    for (int i = 0; i < signalLength / size; ++i) // a second to settle
    {
        next();
        processor.processBlock (block, midi);
    }

    std::vector<double> micros;
    // Room for about a million times up front, so that until then no reallocation and copy falls
    // between two timed blocks.
    micros.reserve (1 << 20);
    for (auto _ : state)
    {
        // Called before the clock starts, so the copy stays out of the block's time.
        next();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    // Once sorted, a percentile is an index: of 2000 blocks, p99 is number 1980 and p999 number
    // 1998, counted from 0. With 1000 blocks or fewer, p999 is the worst block itself.
    std::sort (micros.begin(), micros.end());
    // The time the block takes to play: about 1333 µs for 64 samples and 10667 µs for 512.
    const double budgetUs = 1.0e6 * size / sampleRate;
    const double worst = micros.back();
    const double p99 = micros[micros.size() * 99 / 100];
    state.counters["worst_us"] = worst;
    state.counters["p999_us"] = micros[micros.size() * 999 / 1000];
    state.counters["p99_us"] = p99;
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["worst_budget_pct"] = 100.0 * worst / budgetUs;
    state.counters["p99_budget_pct"] = 100.0 * p99 / budgetUs;
    state.counters["slot4_gr_db"] = exchangeOf (processor).slotStatus[3].gainReductionDb.load();
}

BENCHMARK (allSlotsOff);
BENCHMARK (fourManualSlotsOnNoise);
BENCHMARK (fourDeEssSlotsOnNoise);
BENCHMARK (fourSlotsCutting);
BENCHMARK (fourSlotsCuttingMono);
BENCHMARK (exportFourFullAutoSlots);
// High percentiles need many blocks, hence a minimum of 5 seconds for each size.
BENCHMARK (blockTimesFourFullAuto)->Arg (64)->Arg (512)->MinTime (5.0);
