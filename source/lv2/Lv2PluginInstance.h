/*
 * Runs one juce::AudioProcessor behind LV2 ports. The host hands over its buffers with connect();
 * run() then reads the input events, applies the parameter ports that moved, processes the audio
 * in sections and writes meters, latency and events back. Restoring a state shares lastPortValues
 * and adoptUnseenPorts with run(), so that restored values last until a port moves. A state change
 * reported by the processor waits in an atomic flag until a run has an output sequence to write it
 * to.
 */
#pragma once

#include "Lv2Juce.h"
#include "Lv2ParameterStorage.h"
#include "Lv2PlayHead.h"
#include "Lv2Ports.h"

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace kivo::lv2
{
// One instance of the plug-in as an LV2 host sees it: the processor, its ports, its state.
class PluginInstance final : private juce::AudioProcessorListener
{
public:
    // The longest block the processor is prepared for: a host that runs more samples at once
    // (or states no limit) has its runs processed in blocks of this size.
    static constexpr int64_t largestPreparedBlock = 8192;
    static constexpr int64_t blockWithoutStatedLimit = 4096;

    PluginInstance (double sampleRate, int64_t maxBlockSize, LV2_URID_Map map);
    ~PluginInstance() override;

    static std::unique_ptr<juce::AudioProcessor> createProcessor();

    void connect (uint32_t port, void* data) { ports.connect ((int)port, data); }
    void run (uint32_t numSamples);

    LV2_State_Status store (LV2_State_Store_Function storeFn, LV2_State_Handle handle);
    LV2_State_Status retrieve (LV2_State_Retrieve_Function retrieveFn, LV2_State_Handle handle);

    // For the UI, on the host's UI thread.
    size_t getNumParameters() const noexcept { return parameters.size(); }
    uint32_t getPortIndexForParameter (size_t index) const noexcept
    {
        return (uint32_t)ports.indices.forParameter ((int)index);
    }
    float getParameterPlainValue (size_t index) const noexcept { return parameters.getPlainValue (index); }
    bool takeEditorChange (size_t index) noexcept { return parameters.takeEditorChange (index); }
    bool portValueGivesParameter (size_t index, float portValue) const noexcept
    {
        return parameters.portValueGivesParameter (index, portValue);
    }
    std::unique_ptr<juce::AudioProcessorEditor> createEditor();
    void editorBeingDeleted (juce::AudioProcessorEditor* editor) { processor->editorBeingDeleted (editor); }

private:
    void holdStateUntilPortsMove() noexcept;
    void applyParameterPorts() noexcept;
    void processSection (uint32_t offset, uint32_t length);
    void writeOutputs();
    void prepare (double sampleRate, int maxBlockSize);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    LV2_URID map (juce::StringRef uri) const { return uridMap.map (uridMap.handle, uri); }

    // First member, so that JUCE is initialised before the processor is created and let go only
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI scopedJuceInitialiser;
#if JUCE_LINUX || JUCE_BSD
    juce::SharedResourcePointer<juce::detail::MessageThread> messageThread;
#endif

    // The order from here matters: the parameters are built from the processor and the map, and
    // the ports are sized from both.
    std::unique_ptr<juce::AudioProcessor> processor = createProcessor();
    const LV2_URID_Map uridMap;
    ParameterStorage parameters { *processor, uridMap };
    Ports ports;
    juce::lv2_shared::PatchSetHelper patchSetHelper { uridMap, JucePlugin_LV2URI };
    PlayHead playHead;
    juce::MidiBuffer midi, sectionMidi, outputMidi;
    juce::AudioBuffer<float> audio;
    int preparedBlockSize = 0;
    // NaN marks a port whose value is not yet known. It equals no number, so the first finite
    // value counts as a move.
    std::vector<float> lastPortValues = std::vector<float> (parameters.size(), std::numeric_limits<float>::quiet_NaN());
    // Set by a restore and taken back by the next run: in that run a port still marked NaN has its
    // value recorded without changing the parameter.
    bool adoptUnseenPorts = false;
    std::atomic<bool> shouldSendStateChange { false };

    const LV2_URID programKey, stateKey, atomInt, atomString, midiEvent, stateChanged;

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};
} // namespace kivo::lv2
