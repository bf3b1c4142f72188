/*
 * Holds the LV2 names that the plug-in's code and its bundle must agree on, all built from the
 * plug-in's own URI, with small helpers that read LV2 details from a processor.
 */
#pragma once

#include "Lv2Juce.h"

#include <string_view>

namespace kivo::lv2
{
constexpr bool startsWithValidScheme (std::string_view uri)
{
    // substr clamps to the URI's length, so a URI shorter than a prefix compares unequal instead
    // of reading past its end. The match is case-sensitive.
    for (const std::string_view prefix : { "http://", "https://", "urn:" })
        if (uri.substr (0, prefix.size()) == prefix)
            return true;
    return false;
}

static_assert (startsWithValidScheme (JucePlugin_LV2URI), "the plug-in's LV2 URI needs a scheme");

constexpr auto pluginUri = JucePlugin_LV2URI;
constexpr auto uriSeparator = ":";

// The extension through which JUCE's manifest helper asks the plug-in for its Turtle.
constexpr auto turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

inline juce::String pluginSubUri (const char* name) { return juce::String (pluginUri) + uriSeparator + name; }
inline const juce::String& uiUri()
{
    static const auto uri = pluginSubUri ("UI");
    return uri;
}
inline const juce::String& stateUri()
{
    static const auto uri = pluginSubUri ("StateString");
    return uri;
}
inline const juce::String& programUri()
{
    static const auto uri = pluginSubUri ("Program");
    return uri;
}

// A parameter's ID as the bundle names it; a parameter without one goes by its index.
inline juce::String parameterIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    // An index shifts when a parameter is added ahead of this one, and the name shifts with it.
    return juce::String (parameter.getParameterIndex());
}

inline Lv2ClientExtensions* extensionsOf (juce::AudioProcessor& processor)
{
    // Null when the processor doesn't implement the extensions, so check the result before use.
    return dynamic_cast<Lv2ClientExtensions*> (&processor);
}

inline std::vector<Lv2ClientExtensions::OutputPort> outputPortsOf (juce::AudioProcessor& processor)
{
    if (auto* extensions = extensionsOf (processor))
        return extensions->getLV2OutputPorts();
    return {};
}
} // namespace kivo::lv2
