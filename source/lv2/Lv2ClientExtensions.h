#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace kivo
{
// What our LV2 client asks of a processor beyond its parameters: output control ports (meters
// a host can draw without the plug-in's editor) and the presets the bundle lists. The client
// finds it at run time (a processor that does not inherit it has neither). Every function
// but getLV2OutputPortValue is called off the audio thread, and what they return must not
// change while the plug-in is loaded.
struct Lv2ClientExtensions
{
    virtual ~Lv2ClientExtensions() = default;

    struct OutputPort
    {
        juce::String symbol, name;
        juce::String unit; // an LV2 unit's local name ("db", "hz", "ms"), or empty
        float minimum = 0.0f, maximum = 1.0f;
    };

    virtual std::vector<OutputPort> getLV2OutputPorts() const { return {}; }

    // Called on the audio thread after every run: must not block or allocate.
    virtual float getLV2OutputPortValue (int index) const noexcept
    {
        juce::ignoreUnused (index);
        return 0.0f;
    }

    struct Preset
    {
        juce::String symbol; // the last part of the preset's URI
        juce::String label;
        std::vector<std::pair<juce::String, float>> parameterValues; // parameter ID, plain value: every parameter
    };

    // When this is empty, the processor's programs are listed as presets instead.
    virtual std::vector<Preset> getLV2Presets() const { return {}; }
};
} // namespace kivo
