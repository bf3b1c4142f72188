#pragma once

#include "FrameFft.h"
#include "SlotTypes.h"
#include "ThreadExchange.h"
#include "analysis/DisplayBand.h"
#include "analysis/FullAutoTarget.h"
#include "analysis/SibilanceDetector.h"
#include "analysis/SlotTracker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The analysis: after every 512 new input samples a frame pass transforms the latest 2048
// samples of both rings, smooths the spectra, derives the display band levels, the
// sibilance band, the full-auto bands and the tracking of every slot that is on, and
// publishes them; while no audio comes, the spectra hold, then fall.
//
// Only what someone uses is worked out: the output spectrum and the display band levels
// while a display is open; while none is, the falling of the spectra waits for the next
// pass (or display) that needs it and is then caught up in one go. Passes over silence
// that would change nothing are skipped.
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

    // The analyzer thread's poll: a frame pass when 512 new input samples have arrived (with
    // every slot off and no display, one for each hop that came), otherwise the display's
    // hold and decay; nothing while a render is offline.
    void poll() noexcept;

    // How long the analyzer thread may wait before its next poll: 5 ms while a display is
    // open or a slot is on and audio comes; a frame's length while every slot is off (the
    // poll then analyses each hop that came in turn); 50 ms while no audio comes. A display
    // that opens wakes the thread at once. Analyzer thread only.
    int pollIntervalMs() const noexcept;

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
    enum class Spectrum
    {
        smoothed, // follows the frame as the smoothing says
        restarted // is the frame's own levels: a display that starts to follow again
    };

    bool displayOpen() const noexcept;
    void framePass (uint32_t writePos) noexcept;
    uint32_t decayStepsDue (uint32_t nowMs) const noexcept;
    void catchUpDecay (uint32_t nowMs) noexcept;
    void idleDecay (uint32_t nowMs) noexcept;
    bool readFrame (const SampleRing& ring, uint32_t end) noexcept; // the 2048 samples before `end`
    bool updateSpectrum (bool silentFrame, std::vector<float>& spectrumDb, Spectrum kind) noexcept;
    bool anySlotOn() const noexcept;
    bool restsOnSilence (const SibilanceDetector& sibilanceBefore) const noexcept;
    void updateBandLevels() noexcept;
    void assignBands (float binHz) noexcept;
    void analyzeSlot (int slot, double sampleRate) noexcept; // with the sample rate of the pass

    ThreadExchange& exchange;
    std::mutex passLock;
    std::atomic<bool> passesOnAudioThread { false };

    // Touched only by whoever holds passLock.
    FrameFft fft;
    std::vector<float> window;
    std::vector<float> fftData;
    std::vector<float> inputSpectrumDb;
    std::vector<float> outputSpectrumDb;
    std::vector<float> medianScratch;
    uint32_t lastAnalysedPos = 0;
    uint32_t lastFrameMs = 0;
    uint32_t decayStepsDone = 0; // since the last pass
    bool displayFollows = false; // the display's spectra took part in the last pass
    bool inputSilent = false;    // the last pass's input frame was silence
    bool inputChanged = true;    // the last pass changed the input spectrum
    // The last pass left the analysis where further passes over silence, with every slot off
    // and no display, leave it too; such passes are skipped.
    bool restingOnSilence = false;
    std::array<DisplayBand, numDisplayBands> displayBands {};
    double bandTableSampleRate = 0.0;
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    // The analyzer thread's own: when audio last came.
    uint32_t lastSeenWritePos = 0;
    uint32_t lastAudioMs = 0;

    friend struct KivoProcessorInspector; // test access to the analysis state

    JUCE_DECLARE_NON_COPYABLE (Analyzer)
};
