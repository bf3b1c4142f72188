#pragma once

#include "hosting/PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The settings a render starts from (a named preset, one of the plug-in's own presets, a
// component state or a .vstpreset file, at most one of them) and the parameters it sets on
// top (--set).
struct PluginSettings
{
    juce::String presetName;
    juce::String pluginPreset; // an LV2 preset or a VST3 program of the plug-in, by its name
    juce::File state, vstPreset;
    juce::StringArray changes; // ID=VALUE
};

// Applies `settings` to a fresh instance; throws a Failure when one cannot be applied.
void applyPluginSettings (juce::AudioPluginInstance& instance, const PluginSettings& settings);

// Hands parameter changes made before processing to the plug-in's processor (it takes them
// with the audio), so that its state and presets show them: one silent block.
void settleSettings (juce::AudioPluginInstance& instance);

// Writes the component state, or the settings as a .vstpreset file; throws a Failure.
void saveStateFile (juce::AudioPluginInstance& instance, const juce::File& file);
void saveVstPresetFile (juce::AudioPluginInstance& instance, const juce::File& file);
