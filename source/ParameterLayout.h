#pragma once

#include "core/SlotParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kivo
{
// The plug-in's 40 parameters as JUCE's parameter tree holds them, built from the slot
// parameter table, with their value texts.

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The ID of a slot parameter, such as "lo2".
juce::String slotParamId (int slot, SlotParam param);

// Value texts of the parameters; the frequency parser also reads the "k" of its own texts.
juce::String frequencyText (float hz);
juce::String millisecondsText (float ms);
juce::String millisecondsNumber (float ms); // one decimal below 10 ms, else a whole number

juce::String decibelsText (float db);
juce::String plainNumberText (float value);
float frequencyFromText (const juce::String& text);
} // namespace kivo
