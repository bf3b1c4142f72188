#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A JUCE-hosted VST3 plug-in reports each parameter's numeric VST3 ID, an LV2 plug-in its
// URI; a JUCE-built plug-in derives both from its string ID. These helpers let a user name
// a parameter by its string ID ("lo2"), numeric VST3 ID, index or display name.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key);

// The numeric VST3 ID that a JUCE plug-in gives the parameter with this string ID.
juce::uint32 vst3IdForStringId (const juce::String& stringId);

// Reads a number from a value text, taking a "k" as thousands ("1.50 kHz" -> 1500).
bool readNumber (const juce::String& text, double& value);

// The normalised value for `text` on `parameter`, or an error message in `error`.
// Switches take on/off/true/false/1/0; other parameters take a plain value in their
// own unit that must lie within the range their end texts show.
float normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& text, juce::String& error);
