#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "SavedState.h"
#include "SlotTypes.h"
#include "ThreadExchange.h"
#include "analysis/DisplayBand.h"
#include "dsp/SlotEngine.h"
#include "dsp/SlotSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Analyzer;

// The JUCE glue: buses, parameters and saved state, and each block read as slot settings ->
// slot engine -> sample rings -> status. The analysis runs in Analyzer, on its thread or,
// while the host renders offline, on the audio thread.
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

    // What the editor reads and stores.
    const SlotStatus& getSlotStatus (int slot) const noexcept;
    // A spectrum display opens or closes (message thread).
    void displayOpened() noexcept;
    void displayClosed() noexcept;
    // The display band levels of the input and the output, both from the same frame.
    void copyDisplayLevels (float (&inputDb)[numDisplayBands], float (&outputDb)[numDisplayBands]) const noexcept;
    EditorSize getStoredEditorSize() const noexcept { return editorSize.load(); }
    void storeEditorSize (int width, int height) noexcept { editorSize.store ({ width, height }); }

    class AnalyzerThread final : public juce::Thread
    {
    public:
        explicit AnalyzerThread (Analyzer& analyzer);
        void run() override;

    private:
        Analyzer& analyzer;
    };

    // Parameter tree; built before every other member.
    juce::AudioProcessorValueTreeState parameters;

private:
    std::atomic<EditorSize> editorSize;
    ThreadExchange exchange;
    std::unique_ptr<Analyzer> analyzer;
    std::unique_ptr<AnalyzerThread> analyzerThread;

    // Audio thread only.
    SlotEngine slotEngine;
    bool offlineStartDue = true;    // the next offline block starts a render afresh
    uint32_t samplesToNextPass = 0; // input samples until the next offline pass

    friend struct KivoProcessorInspector; // test access to the thread-private state

    SlotInputs readSlotInputs (int slot) const noexcept;
    void processOffline (float* left, float* right, int numSamples) noexcept;
    void startOfflineRender() noexcept;
    void processSection (float* left, float* right, int numSamples) noexcept;
    void publishStatus (int slot, const SlotSettings& settings) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessor)
};
