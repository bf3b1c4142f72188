#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DisplayAnalysis.h"
#include "FrameAnalysis.h"
#include "SavedState.h"
#include "SlotStatus.h"
#include "StreamState.h"
#include "ThreadExchange.h"
#include "analysis/DisplayBand.h"
#include "dsp/SlotSettings.h"
#include "lv2/Lv2ClientExtensions.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kivo
{
// The JUCE glue: buses, parameters and saved state, and the stream on its grid: a frame pass
// that steers the slots after every 512 input samples (at multiples of 512 on the host's
// timeline while it plays), and slot settings -> slot engine -> status for every 32-sample
// chunk, decided at the chunk's start. Parameters take effect at the first chunk boundary at
// or after the block that brings them. What only a display shows is worked out on the display
// thread, from what the audio thread hands it while a display is open.
class KivoAudioProcessor final : public juce::AudioProcessor, public Lv2ClientExtensions
{
public:
    KivoAudioProcessor();
    ~KivoAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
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

    // LV2: each slot's gain reduction as an output port, and our named presets in the bundle.
    std::vector<OutputPort> getLV2OutputPorts() const override;
    float getLV2OutputPortValue (int index) const noexcept override;
    std::vector<Preset> getLV2Presets() const override;

    // What the editor reads and stores.
    const SlotStatus& getSlotStatus (int slot) const noexcept;
    // A spectrum display opens or closes (message thread).
    void displayOpened() noexcept;
    void displayClosed() noexcept;
    // The display band levels of the input and the output, both from the same frame.
    void copyDisplayLevels (float (&inputDb)[numDisplayBands], float (&outputDb)[numDisplayBands]) const noexcept;
    EditorSize getStoredEditorSize() const noexcept { return editorSize.load(); }
    void storeEditorSize (int width, int height) noexcept { editorSize.store ({ width, height }); }

    // Works for the displays while one is open; otherwise waits for one, without waking.
    class DisplayThread final : public juce::Thread
    {
    public:
        DisplayThread (DisplayAnalysis& display, ThreadExchange& exchange);
        void run() override;

    private:
        DisplayAnalysis& display;
        ThreadExchange& exchange;
    };

    // Parameter tree; built before every other member.
    juce::AudioProcessorValueTreeState parameters;

private:
    std::atomic<EditorSize> editorSize;
    ThreadExchange exchange;
    DisplayAnalysis display { exchange }; // the display thread's
    std::unique_ptr<DisplayThread> displayThread;

    // Audio thread only (and prepareToPlay and reset, which hosts never call during a block).
    FrameAnalysis analysis;                             // the pass's tools; what it keeps is the stream's
    StreamState stream;                                 // everything that shapes the sound from here on
    StreamState freshStream;                            // a new instance's, at the prepared rate
    FrameAnalysis::SlotParamValues blockParams {};      // as read at the start of the block
    std::array<SlotSettings, numSlots> slotSettings {}; // resolved from blockParams and the analysis
    bool settingsDue = true;                            // blockParams or the analysis changed since
    FrameHistory displayOutput;                         // the output, while a display is open
    bool displayFed = false;                            // a display was open at the block's start
    double preparedSampleRate = 0.0;                    // no filter is designed before the host prepares
    bool offlineStartDue = true;                        // the next offline block starts a render afresh
    bool hostWasPlaying = false;                        // the host's transport, as the last block saw it

    friend struct KivoProcessorInspector; // test access to the thread-private state

    void restart() noexcept;
    void followHostTimeline() noexcept;
    void readSlotParams() noexcept;
    void followDisplays() noexcept;
    SlotInputs slotInputs (int slot) const noexcept;
    void beginChunk() noexcept;
    void processPiece (float* left, float* right, int firstIndex, int numSamples) noexcept;
    void framePass() noexcept;
    void publishStatus() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessor)
};
} // namespace kivo
