#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Analyzer.h"
#include "ParameterLayout.h"
#include "SavedState.h"
#include "SlotTypes.h"
#include "dsp/SlotEngine.h"
#include "dsp/SlotSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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

    void storeEditorSize (int width, int height) noexcept { editorSize.store ({ width, height }); }

    class AnalyzerThread final : public juce::Thread
    {
    public:
        explicit AnalyzerThread (KivoAudioProcessor& processor);
        void run() override;

    private:
        KivoAudioProcessor& owner;
    };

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
    SlotEngine slotEngine;

public:
    // Written by the analyzer, read by the audio thread.
    std::array<SlotTracking, numSlots> slotTracking;
    DeEssBand deEssBand;

    // Written by the audio thread, read by the analyzer.
    SampleRing inputRing;
    SampleRing outputRing;
    std::atomic<uint32_t> inputWritePos { 0 };
    std::atomic<uint32_t> outputWritePos { 0 };

    std::atomic<double> analysisSampleRate { 48000.0 };

    // Written by the analyzer, copied by the spectrum display; both arrays under bandLock.
    juce::SpinLock bandLock;
    float inputBandDb[numDisplayBands];
    float outputBandDb[numDisplayBands];

private:
    Analyzer analyzer { { inputRing, inputWritePos, outputRing, outputWritePos, analysisSampleRate, rawParams,
                          slotTracking, deEssBand, bandLock, inputBandDb, outputBandDb } };
    std::unique_ptr<AnalyzerThread> analyzerThread;

    // Audio thread only.
    bool offlineStartDue = true;                       // the next offline block starts a render afresh
    uint32_t samplesToNextPass = Analyzer::hopSamples; // input samples until the next offline pass

    friend struct KivoProcessorInspector; // test access to private state

    SlotInputs readSlotInputs (int slot) const noexcept;
    void processOffline (float* left, float* right, int numSamples) noexcept;
    void startOfflineRender() noexcept;
    void processSection (float* left, float* right, int numSamples) noexcept;
    void publishStatus (int slot, const SlotSettings& settings) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessor)
};
