#pragma once

#include "Lv2Juce.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kivo::lv2
{
// The processor's parameters as the LV2 client sees them: each is an input control port and
// a patch property with a URID of its own. Tells the UI which changes the user made in the
// editor, so that only those are written to the host's ports.
class ParameterStorage final : private juce::AudioProcessorListener
{
public:
    ParameterStorage (juce::AudioProcessor& processor, LV2_URID_Map map);
    ~ParameterStorage() override;

    // The parameter's ID as the last part of an IRI in the bundle's Turtle.
    static juce::String getIri (const juce::AudioProcessorParameter& parameter);

    // A patch:Set from the host (a host that sends messages rather than writing ports).
    void setValueFromHost (LV2_URID urid, float plainValue) noexcept;

    // Sets the parameter at `parameterIndex` to a port's plain value.
    void setValueFromPort (size_t parameterIndex, float plainValue) noexcept;

    // Whether the editor is changing the parameter for its user (a gesture is on), or did so
    // since the last call. Only these values go from the UI to the host's ports: while a host
    // sets the ports (a preset, automation, an undo), the processor holds the old values until
    // its next run, and writing those back would undo what the host did.
    bool takeEditorChange (size_t parameterIndex) noexcept;

    // Whether a port holding `plainValue` would leave the parameter as it is.
    bool portValueGivesParameter (size_t parameterIndex, float plainValue) const noexcept;

    // A parameter's plain value, as its port carries it (portValueFor).
    float getPlainValue (size_t parameterIndex) const noexcept;

    size_t size() const noexcept { return parameters.size(); }
    juce::AudioProcessorParameter* parameterAt (size_t index) const noexcept
    {
        return index < parameters.size() ? parameters[index] : nullptr;
    }

private:
    static float normalisedFromPort (const juce::AudioProcessorParameter& parameter, float plainValue) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const std::vector<juce::AudioProcessorParameter*> parameters;
    const std::map<LV2_URID, size_t> uridToIndex;

    // A user's change in the editor, from its gesture's start until the UI has written the
    // value after its end.
    static constexpr uint8_t changing = 1, unwritten = 2;
    std::unique_ptr<std::atomic<uint8_t>[]> editorChanges;

    JUCE_DECLARE_NON_COPYABLE (ParameterStorage)
};
} // namespace kivo::lv2
