#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "FftwUser.h"
#include "ParameterLayout.h"
#include "SavedState.h"
#include "SlotTypes.h"
#include "analysis/DisplayBand.h"
#include "analysis/FullAutoAssignment.h"
#include "analysis/FullAutoTarget.h"
#include "analysis/SibilanceDetector.h"
#include "analysis/SlotTracker.h"
#include "dsp/SlotDsp.h"
#include "dsp/SlotSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class KivoAudioProcessor final : public juce::AudioProcessor
{
public:
    KivoAudioProcessor();
    ~KivoAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    EditorSize getStoredEditorSize() const noexcept { return editorSize.load(); }

    // The analyzer's millisecond clock (for its 150 ms hold and 30 ms decay steps). Tests
    // replace it, with the analyzer stopped, to step through time without sleeping.
    using MillisecondClock = juce::uint32 (*)();
    MillisecondClock millisecondClock = &juce::Time::getMillisecondCounter;
    void storeEditorSize (int width, int height) noexcept { editorSize.store ({ width, height }); }

    class AnalyzerThread final : public juce::Thread
    {
    public:
        explicit AnalyzerThread (KivoAudioProcessor& processor);
        void run() override;

    private:
        KivoAudioProcessor& owner;
    };

    static constexpr int ringSize = 8192;
    static constexpr uint32_t ringMask = ringSize - 1;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int spectrumBins = fftSize / 2;
    static constexpr float silentDb = -100.0f;
    static constexpr uint32_t hopSamples = 512;     // new input samples between frame passes
    static constexpr int chunkSize = 32;            // control-rate work happens once per chunk
    static constexpr float unityTolerance = 0.002f; // a released cut this close to 1 is done

    // Parameter tree; built before every other member.
    juce::AudioProcessorValueTreeState parameters;

    // Published once per block by the audio thread, read by the editor.
    std::array<SlotStatus, numSlots> slotStatus;

private:
    std::atomic<EditorSize> editorSize;

public:
    // Live parameter values, indexed [slot][SlotParam]; filled once in the constructor.
    std::atomic<float>* rawParams[numSlots][numSlotParams] {};

private:
    // Audio thread only.
    std::array<SlotDsp, numSlots> slotDsp;
    float broadbandEnvelope = 0.0f;
    float broadbandAttackCoeff = 0.0f;
    float broadbandReleaseCoeff = 0.0f;

public:
    // Written by the analyzer, read by the audio thread.
    std::array<SlotTracking, numSlots> slotTracking;
    DeEssBand deEssBand;

    // Written by the audio thread (samples first, then the position), read by the analyzer.
    // Relaxed atomics: the analyzer may copy a stretch the audio thread is overwriting,
    // which costs nothing on x86 and keeps that rare overlap free of data races.
    std::vector<std::atomic<float>> inputRing;
    std::vector<std::atomic<float>> outputRing;
    std::atomic<uint32_t> inputWritePos { 0 };
    std::atomic<uint32_t> outputWritePos { 0 };

    std::atomic<double> analysisSampleRate { 48000.0 };

private:
    std::unique_ptr<AnalyzerThread> analyzerThread;

    // While the host renders offline, the audio thread runs the frame passes itself, at fixed
    // positions of the input, so that an export never depends on how fast it runs. Whoever
    // runs a frame pass holds analysisMutex: the analyzer thread on every poll, the audio
    // thread only while it renders offline (the real-time audio thread never takes it).
    std::mutex analysisMutex;
    std::atomic<bool> analysisOnAudioThread { false };

    // Audio thread only.
    bool offlineStartDue = true;             // the next offline block starts a render afresh
    uint32_t samplesToNextPass = hopSamples; // input samples until the next offline pass

    // Analyzer thread only.
    FftwUser fftwUser; // outlives the FFT's plans
    juce::dsp::FFT fft { fftOrder };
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

public:
    // Written by the analyzer, copied by the spectrum display; both arrays under bandLock.
    juce::SpinLock bandLock;
    float inputBandDb[numDisplayBands];
    float outputBandDb[numDisplayBands];

private:
    // Analyzer thread only.
    std::array<SlotTracker, numSlots> slotTrackers {};
    FullAutoTarget fullAutoTargets[numSlots] {};
    SibilanceDetector sibilance;

    friend struct KivoProcessorInspector; // test access to private state

    static void writeRing (std::vector<std::atomic<float>>& ring, std::atomic<uint32_t>& writePos, const float* left,
                           const float* right, int numSamples) noexcept;
    SlotInputs readSlotInputs (int slot) const noexcept;
    void resetAudioPath (float sampleRate) noexcept;
    void processOffline (float* left, float* right, int numSamples) noexcept;
    void startOfflineRender() noexcept;
    void processSection (float* left, float* right, int numSamples) noexcept;

    // The analyzer thread's work, one poll at a time.
    void analyzerPoll() noexcept;
    void resetAnalysis() noexcept;
    void framePass (uint32_t writePos) noexcept;
    void idleCheck() noexcept;
    void transformFrame (const std::vector<std::atomic<float>>& ring, const std::atomic<uint32_t>& writePos,
                         std::vector<float>& spectrumDb) noexcept;
    void updateBandLevels() noexcept;
    void assignBands (float binHz) noexcept;
    void analyzeSlot (int slot, double sampleRate) noexcept;
    void publishTracking (int slot, const TrackingProposal& proposal) noexcept;
    void handleEnable (int slot, SlotSettings& settings, float sampleRate, float detectorAttack) noexcept;
    void processChunk (float* left, float* right, int n, const std::array<SlotSettings, numSlots>& settings,
                       float sampleRate) noexcept;
    void publishStatus (int slot, const SlotSettings& settings) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessor)
};
