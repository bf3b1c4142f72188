/*
 * Turns the text a user types into a parameter and a normalised value. findParameter tries IDs,
 * then display names, then an index. normalisedValueFor parses the text with readNumber and
 * applies the same parser to the parameter's own end texts to learn its range.
 */
#include "hosting/ParameterLookup.h"

juce::uint32 vst3IdForStringId (const juce::String& stringId)
{
    // JUCE's VST3 client: the string's hash, limited to 31 bits for host compatibility.
    return static_cast<juce::uint32> (stringId.hashCode()) & 0x7fffffffu;
}

namespace
{
// An ID without a colon comes back whole.
juce::String lv2StringIdOf (const juce::String& parameterUri)
{
    // JUCE's LV2 client: the plug-in's URI, a colon and the string ID.
    return parameterUri.fromLastOccurrenceOf (":", false, false);
}
} // namespace

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key)
{
    const auto& params = processor.getParameters();

    // All IDs are compared before any name, so a matching ID beats an equal display name on an
    // earlier parameter.
    for (auto* p : params)
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        {
            const auto id = withId->getParameterID();
            if (id == key || id == juce::String (vst3IdForStringId (key)) || lv2StringIdOf (id) == key)
                return p;
        }

    for (auto* p : params)
        if (p->getName (1024) == key)
            return p;

    // Digits count as an index only when no ID or name matched them.
    if (key.containsOnly ("0123456789") && key.isNotEmpty())
    {
        const int index = key.getIntValue();
        if (index >= 0 && index < params.size())
            return params[index];
    }
    return nullptr;
}

bool readNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    // getDoubleValue turns plain words into 0, so the first character is checked beforehand.
    if (trimmed.isEmpty() || ! juce::String ("+-.0123456789").containsChar (trimmed[0]))
        return false;
    value = trimmed.getDoubleValue();
    if (trimmed.containsAnyOf ("kK"))
        value *= 1000.0;
    return std::isfinite (value);
}

// Check `error`, not the result: 0 is returned on failure but is also a valid value.
float normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& text, juce::String& error)
{
    const auto lower = text.trim().toLowerCase();

    if (parameter.isBoolean() || parameter.getNumSteps() == 2)
    {
        if (lower == "on" || lower == "true" || lower == "1")
            return 1.0f;
        if (lower == "off" || lower == "false" || lower == "0")
            return 0.0f;
        error = "a switch takes on or off, not \"" + text + "\"";
        return 0.0f;
    }

    double value = 0.0;
    if (! readNumber (text, value))
    {
        error = "\"" + text + "\" is not a number";
        return 0.0f;
    }

    double lowest = 0.0, highest = 0.0;
    // The check is skipped when an end text is not a number. min and max allow for a range that
    // runs downwards, and the tolerance absorbs rounding: 20 to 20000 gives 0.02.
    if (readNumber (parameter.getText (0.0f, 64), lowest) && readNumber (parameter.getText (1.0f, 64), highest))
    {
        const double tolerance = 1.0e-6 * std::max (std::abs (lowest), std::abs (highest));
        if (value < std::min (lowest, highest) - tolerance || value > std::max (lowest, highest) + tolerance)
        {
            error = juce::String (value) + " is outside the range " + parameter.getText (0.0f, 64) + " .. " +
                    parameter.getText (1.0f, 64);
            return 0.0f;
        }
    }
    // The plug-in gets the expanded number, so "1.5k" reaches its parser as "1500.000000".
    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (juce::String (value, 6)));
}
