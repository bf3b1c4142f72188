// processBlock at 48 kHz in 512-sample blocks. Counters: ns per sample frame and the
// multiple of real time (frames per second / 48000). The export cases render offline, so
// the analyzer's frame passes run inside processBlock and count.
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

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

juce::AudioBuffer<float> makeSignal (int channels, Signal kind)
{
    juce::AudioBuffer<float> buffer (channels, signalLength);
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    for (int i = 0; i < signalLength; ++i)
    {
        float v = noise (random);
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
    exportFullAuto // offline, every slot on in full auto
};

void runProcessBlock (benchmark::State& state, int channels, int slotsOn, Signal kind, Render render = Render::playback)
{
    KivoAudioProcessor processor;
    processor.setNonRealtime (render != Render::playback);
    for (int s = 0; s < slotsOn; ++s)
    {
        exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
        if (render == Render::exportFullAuto)
            exchangeOf (processor).rawParams[s][slotFullAuto]->store (1.0f);
        exchangeOf (processor).rawParams[s][slotDepth]->store (24.0f);
        if (kind == Signal::resonance)
        {
            exchangeOf (processor).rawParams[s][slotLowCut]->store (2000.0f);
            exchangeOf (processor).rawParams[s][slotHiCut]->store (8000.0f);
        }
    }
    processor.setPlayConfigDetails (channels, channels, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = makeSignal (channels, kind);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, pos, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        pos = (pos + blockSize) % (signalLength - blockSize);
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.counters["slot4_gr_db"] = exchangeOf (processor).slotStatus[3].gainReductionDb.load();
}
} // namespace

static void allSlotsOff (benchmark::State& state) { runProcessBlock (state, 2, 0, Signal::noise); }
static void fourManualSlotsOnNoise (benchmark::State& state) { runProcessBlock (state, 2, 4, Signal::noise); }
static void fourSlotsCutting (benchmark::State& state) { runProcessBlock (state, 2, 4, Signal::resonance); }
static void fourSlotsCuttingMono (benchmark::State& state) { runProcessBlock (state, 1, 4, Signal::resonance); }

static void exportFourFullAutoSlots (benchmark::State& state)
{
    runProcessBlock (state, 2, 4, Signal::resonance, Render::exportFullAuto);
}

BENCHMARK (allSlotsOff);
BENCHMARK (fourManualSlotsOnNoise);
BENCHMARK (fourSlotsCutting);
BENCHMARK (fourSlotsCuttingMono);
BENCHMARK (exportFourFullAutoSlots);
