#pragma once

#include "FftwUser.h"
#include "SlotTypes.h"
#include "ThreadExchange.h"
#include "analysis/DisplayBand.h"
#include "analysis/FullAutoTarget.h"
#include "analysis/SibilanceDetector.h"
#include "analysis/SlotTracker.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The analysis: after every 512 new input samples a frame pass transforms the latest 2048
// samples of both rings, smooths the spectra, derives the display band levels, the
// sibilance band, the full-auto bands and the tracking of every slot that is on, and
// publishes them; while no audio comes, the displayed spectra hold, then fall.
//
// The background thread polls it. While the host renders offline, the audio thread runs the
// passes itself instead, so that an export never depends on how fast it runs. Whoever runs
// a pass holds a lock that only the analyzer thread and the offline audio thread take.
class Analyzer
{
public:
    static constexpr uint32_t hopSamples = 512; // new input samples between frame passes

    // Reads the rings, sample rate and parameters of `exchange`, and publishes there.
    explicit Analyzer (ThreadExchange& exchange);

    // The analyzer thread's poll: a frame pass when 512 new input samples have arrived,
    // otherwise the display's hold and decay; nothing while a render is offline.
    void poll() noexcept;

    // The audio thread, rendering offline: the analysis starts afresh, as in a new instance,
    // and from then on the passes are the audio thread's until endOfflineRender.
    void beginOfflineRender() noexcept;
    void offlinePass() noexcept;
    // The real-time audio thread: hands the passes back to the analyzer thread (no lock).
    void endOfflineRender() noexcept;

    // The millisecond clock of the display's 150 ms hold and 30 ms decay steps. Tests
    // replace it, with the thread stopped, to step through time without sleeping.
    using MillisecondClock = juce::uint32 (*)();
    MillisecondClock millisecondClock = &juce::Time::getMillisecondCounter;

private:
    void resetAnalysis() noexcept;
    void framePass (uint32_t writePos) noexcept;
    void idleCheck() noexcept;
    void transformFrame (const SampleRing& ring, const std::atomic<uint32_t>& writePos,
                         std::vector<float>& spectrumDb) noexcept;
    void updateBandLevels() noexcept;
    void assignBands (float binHz) noexcept;
    void analyzeSlot (int slot, double sampleRate) noexcept; // with the sample rate of the pass

    ThreadExchange& exchange;
    std::mutex passLock;
    std::atomic<bool> passesOnAudioThread { false };

    // Touched only by whoever holds passLock.
    FftwUser fftwUser; // outlives the FFT's plans
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<float> fftData;
    std::vector<float> inputSpectrumDb;
    std::vector<float> outputSpectrumDb;
    std::vector<float> medianScratch;
    uint32_t lastAnalysedPos = 0;
    uint32_t lastFrameMs = 0;
    uint32_t lastDecayMs = 0;
    std::array<DisplayBand, numDisplayBands> displayBands {};
    double bandTableSampleRate = 0.0;
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    friend struct KivoProcessorInspector; // test access to the analysis state

    JUCE_DECLARE_NON_COPYABLE (Analyzer)
};
