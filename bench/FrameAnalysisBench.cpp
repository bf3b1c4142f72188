// One frame pass of the analysis (FFT, smoothing, sibilance detector, full-auto assignment
// for four slots, tracking of four slots), a display's share of a frame (the output FFT,
// smoothing and display bands, off the audio thread), the heaviest parts, and the FFT on its
// own: ours, and FFTW measured for this machine.
#include "FrameFft.h"
#include "KivoProcessorInspector.h"
#include "analysis/PeakCandidates.h"
#include "analysis/SpectrumSmoothing.h"
#include "analysis/WindowMedians.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>

using namespace kivo;

namespace
{
// A resonant, sibilant signal: noise, four resonances and a 7 kHz whistle every third 100 ms.
juce::AudioBuffer<float> richSignal (int length)
{
    juce::AudioBuffer<float> audio (2, length);
    std::mt19937 random (2);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (int i = 0; i < length; ++i)
    {
        const float t = static_cast<float> (i) / 48000.0f;
        float v = noise (random);
        for (const float hz : { 180.0f, 950.0f, 2400.0f, 5200.0f })
            v += 0.1f * std::sin (6.2831855f * hz * t);
        if ((i / 4800) % 3 == 2)
            v += 0.2f * std::sin (6.2831855f * 7000.0f * t);
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    return audio;
}
// What the four slots do: off, or all on in one mode.
enum Slots : int
{
    allOff,
    fourManual,
    fourDeEss,
    fourFullAuto
};

// A processor with its display thread stopped, prepared at 48 kHz, fed one second of the
// rich signal, so that spectra and targets are set.
void warmUp (KivoAudioProcessor& processor, Slots slots)
{
    const KivoProcessorInspector inspect { processor };
    inspect.stopDisplayThread();
    for (int s = 0; s < numSlots && slots != allOff; ++s)
    {
        exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
        if (slots == fourDeEss)
            exchangeOf (processor).rawParams[s][slotDeEss]->store (1.0f);
        if (slots == fourFullAuto)
            exchangeOf (processor).rawParams[s][slotFullAuto]->store (1.0f);
    }
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto audio = richSignal (48000);
    juce::MidiBuffer midi;
    for (int pos = 0; pos + 512 <= audio.getNumSamples(); pos += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, 512);
        processor.processBlock (block, midi);
    }
}

FrameAnalysis::SlotParamValues slotParams (KivoAudioProcessor& processor)
{
    FrameAnalysis::SlotParamValues params {};
    for (size_t s = 0; s < numSlots; ++s)
        for (size_t p = 0; p < numSlotParams; ++p)
            params[s][p] = exchangeOf (processor).rawParams[s][p]->load();
    return params;
}

void perPassCounters (benchmark::State& state)
{
    const double passesPerSecond = 48000.0 / 512.0;
    state.counters["us_per_pass"] = benchmark::Counter (static_cast<double> (state.iterations()) * 1.0e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_at_94_passes"] =
        benchmark::Counter (static_cast<double> (state.iterations()) / (100.0 * passesPerSecond),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Arg 0: the slots (all off, four manual, four De-Ess, four Full Auto). Arg 1: 0 repeats one
// frame (its smoothed spectrum settles); 1 analyses 512 fresh samples every pass, as in use
// (pushing them costs about 0.3 µs of it).
static void framePass (benchmark::State& state)
{
    const bool freshAudio = state.range (1) != 0;
    KivoAudioProcessor processor;
    warmUp (processor, static_cast<Slots> (state.range (0)));
    const KivoProcessorInspector inspect { processor };
    auto& analysis = inspect.analysisTools();
    auto& stream = inspect.analysis();
    const auto params = slotParams (processor);
    const auto source = richSignal (48000 * 4);

    int pos = 0;
    for (auto _ : state)
    {
        if (freshAudio)
        {
            stream.input.push (source.getReadPointer (0, pos), source.getReadPointer (1, pos), 512);
            pos = (pos + 512) % (source.getNumSamples() - 512);
        }
        analysis.pass (stream, 48000.0, params);
    }
    perPassCounters (state);
}

// What an open display costs per frame on the display thread.
static void displayFrame (benchmark::State& state)
{
    KivoAudioProcessor processor;
    warmUp (processor, fourFullAuto);
    const KivoProcessorInspector inspect { processor };
    auto& feed = inspect.exchange().displayFeed;
    const auto source = richSignal (2048);
    for (auto _ : state)
    {
        auto& frame = feed.writeBuffer();
        std::copy (source.getReadPointer (0), source.getReadPointer (0) + 2048, frame.input.begin());
        std::copy (source.getReadPointer (0), source.getReadPointer (0) + 2048, frame.output.begin());
        frame.sampleRate = 48000.0;
        feed.publish();
        inspect.pollDisplay();
    }
    perPassCounters (state);
}

// The analysis' input spectrum after a second of the rich signal.
static std::vector<float> warmSpectrum()
{
    KivoAudioProcessor processor;
    warmUp (processor, allOff);
    const auto& spectrum = KivoProcessorInspector { processor }.inputSpectrum();
    return { spectrum.begin(), spectrum.end() };
}

static void peakScan (benchmark::State& state)
{
    const auto spectrum = warmSpectrum();
    auto medians = std::make_unique<WindowMedians>();
    int found = 0;
    for (auto _ : state)
    {
        PeakCandidateList candidates;
        scanPeaks (spectrum.data(), 48000.0f / 2048.0f, *medians, candidates);
        found = candidates.count;
        benchmark::DoNotOptimize (candidates);
    }
    state.counters["candidates"] = found;
}

static void spectrumSmoothing (benchmark::State& state)
{
    auto spectrum = warmSpectrum();
    std::vector<float> magnitudes (2048, 3.0f);
    for (auto _ : state)
    {
        smoothSpectrum (magnitudes.data(), spectrum.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
}

// The analysis' transform, with whichever engine the build selected.
static void frameFft (benchmark::State& state)
{
    FrameFft fft;
    std::vector<float> data (4096);
    auto audio = richSignal (2048);
    for (auto _ : state)
    {
        std::copy (audio.getReadPointer (0), audio.getReadPointer (0) + 2048, data.begin());
        fft.magnitudes (data.data());
        benchmark::DoNotOptimize (data.data());
    }
#if JUCE_DSP_USE_STATIC_FFTW
    state.counters["engine_fftw"] = 1;
#else
    state.counters["engine_fftw"] = 0;
#endif
}

static void fftFftw (benchmark::State& state)
{
    std::vector<float> input (2048), magnitude (2048);
    auto* spectrum = static_cast<fftwf_complex*> (fftwf_malloc (sizeof (fftwf_complex) * 1025));
    const auto plan = fftwf_plan_dft_r2c_1d (2048, input.data(), spectrum, FFTW_MEASURE);
    auto audio = richSignal (2048);
    for (auto _ : state)
    {
        std::copy (audio.getReadPointer (0), audio.getReadPointer (0) + 2048, input.begin());
        fftwf_execute (plan);
        for (int k = 0; k <= 1024; ++k)
            magnitude[static_cast<size_t> (k)] = std::hypot (spectrum[k][0], spectrum[k][1]);
        benchmark::DoNotOptimize (magnitude.data());
    }
    fftwf_destroy_plan (plan);
    fftwf_free (spectrum);
}

BENCHMARK (framePass)->ArgsProduct ({ { allOff, fourManual, fourDeEss, fourFullAuto }, { 0, 1 } });
BENCHMARK (displayFrame);
BENCHMARK (peakScan);
BENCHMARK (spectrumSmoothing);
BENCHMARK (frameFft);
BENCHMARK (fftFftw);
