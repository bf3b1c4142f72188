/*
 * Builds the host-facing parameters slot by slot: createParameterLayout makes a switch for each
 * on/off row of slotParameters and a float parameter for each other row. A float's range comes
 * from rangeOf and its text conversion from attributesFor, whose lambdas call the text functions
 * further down. Those functions keep no state, so the order of calls doesn't matter.
 */
#include "ParameterLayout.h"

#include <cmath>

namespace kivo
{
namespace
{
juce::NormalisableRange<float> rangeOf (const SlotParameterInfo& info)
{
    juce::NormalisableRange<float> range (info.minimum, info.maximum);
    // A centre of zero or below leaves the range linear. Otherwise the centre must lie strictly
    // between the limits: for 0 to 100 with centre 25 the skew is log 0.5 / log 0.25 = 0.5, so
    // half travel gives 25.
    if (info.centre > 0.0f)
        range.setSkewForCentre (info.centre);
    return range;
}

juce::AudioParameterFloatAttributes attributesFor (ValueText text)
{
    using Attributes = juce::AudioParameterFloatAttributes;
    switch (text)
    {
    // Needs its own parser because reading only the leading number would turn "2.50 kHz" into 2.5.
    case ValueText::frequency:
        return Attributes()
            .withStringFromValueFunction ([] (float v, int) { return frequencyText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return frequencyFromText (t); })
            .withLabel ("Hz");
    case ValueText::milliseconds:
        return Attributes()
            .withStringFromValueFunction ([] (float v, int) { return millisecondsText (v); })
            .withLabel ("ms");
    case ValueText::decibels:
        return Attributes()
            .withStringFromValueFunction ([] (float v, int) { return decibelsText (v); })
            .withLabel ("dB");
    case ValueText::plainNumber:
    case ValueText::onOff:
        break;
    }
    return Attributes().withStringFromValueFunction ([] (float v, int) { return plainNumberText (v); });
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    constexpr int versionHint = 1;

    // A group per slot, which hosts show as one (VST3 units, LV2 port groups); the parameters
    // keep their order, IDs and names.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int s = 0; s < numSlots; ++s)
    {
        // Names and group IDs count from 1 but parameter IDs from 0: "Slot 1" is group "slot1",
        // and its parameter IDs end in 0.
        const auto slotName = "Slot " + juce::String (s + 1);
        auto group =
            std::make_unique<juce::AudioProcessorParameterGroup> ("slot" + juce::String (s + 1), slotName, "|");
        for (int p = 0; p < numSlotParams; ++p)
        {
            const auto param = static_cast<SlotParam> (p);
            const auto& info = slotParameters[p];
            const juce::ParameterID id { slotParamId (s, param), versionHint };
            const auto name = slotName + " " + info.name;
            if (info.text == ValueText::onOff)
                group->addChild (std::make_unique<juce::AudioParameterBool> (id, name, isSwitchOn (info.defaultValue)));
            else
                group->addChild (std::make_unique<juce::AudioParameterFloat> (
                    id, name, rangeOf (info), defaultValueFor (s, param), attributesFor (info.text)));
        }
        layout.add (std::move (group));
    }
    return layout;
}

juce::String slotParamId (int slot, SlotParam param)
{
    // LV2 presets find their parameters by this exact text, so changing a prefix or the numbering
    // would leave their settings unmatched.
    return juce::String (slotParameters[param].idPrefix) + juce::String (slot);
}

juce::String frequencyText (float hz)
{
    // Tested before rounding, so 999.6 shows as "1000 Hz" and 1000 as "1.00 kHz".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    return juce::String (static_cast<int> (std::lround (hz))) + " Hz";
}

juce::String millisecondsNumber (float ms)
{
    if (ms < 10.0f)
        return juce::String (ms, 1);
    return juce::String (static_cast<int> (std::lround (ms)));
}

juce::String millisecondsText (float ms) { return millisecondsNumber (ms) + " ms"; }

juce::String decibelsText (float db) { return juce::String (db, 1) + " dB"; }

juce::String plainNumberText (float value) { return juce::String (value, 1); }

float frequencyFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto hz = trimmed.getFloatValue();
    // "1.23 kHz" gives 1230, so a value of 1234 doesn't survive the trip through its own text.
    if (trimmed.containsAnyOf ("kK"))
        hz *= 1000.0f;
    // Nonsense must not become a NaN frequency; the range then snaps it to its bottom.
    return std::isfinite (hz) ? hz : 0.0f;
}
} // namespace kivo
