#include "PluginProcessor.h"

#include "core/NamedPresets.h"
#include "lv2/Lv2PortValue.h"

#include <algorithm>

namespace kivo
{
namespace
{
constexpr float meterRangeDb = 24.0f; // a slot's deepest cut
}

std::vector<Lv2ClientExtensions::OutputPort> KivoAudioProcessor::getLV2OutputPorts() const
{
    std::vector<OutputPort> ports;
    for (int s = 0; s < numSlots; ++s)
        ports.push_back (
            { "gr" + juce::String (s), "Slot " + juce::String (s + 1) + " Gain Reduction", "db", 0.0f, meterRangeDb });
    return ports;
}

float KivoAudioProcessor::getLV2OutputPortValue (int index) const noexcept
{
    if (index < 0 || index >= numSlots)
        return 0.0f;
    // A cut of 30 dB reads as 24, which keeps the value inside the range the port declares.
    return std::clamp (getSlotStatus (index).gainReductionDb.load (std::memory_order_relaxed), 0.0f, meterRangeDb);
}

// Every parameter's plain value on a fresh instance, then the preset's settings, each read
// by its parameter as the text it is, as the port value that gives the parameter that value.
std::vector<Lv2ClientExtensions::Preset> KivoAudioProcessor::getLV2Presets() const
{
    std::vector<Preset> presets;
    for (const auto& named : namedPresets())
    {
        Preset preset { named.name, named.title, {} };
        for (auto* parameter : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            float normalised = ranged->getDefaultValue();
            for (const juce::String setting : named.settings)
                if (setting.upToFirstOccurrenceOf ("=", false, false) == ranged->getParameterID())
                    normalised = ranged->getValueForText (setting.fromFirstOccurrenceOf ("=", false, false));
            preset.parameterValues.emplace_back (ranged->getParameterID(), lv2::portValueFor (*ranged, normalised));
        }
        presets.push_back (std::move (preset));
    }
    return presets;
}
} // namespace kivo
