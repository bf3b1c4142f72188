#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A VST3 plug-in loaded from its bundle the way a DAW loads it, and its component state
// (what a DAW stores in a project) read and written through the VST3 interface itself.
struct LoadedPlugin
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The plug-in in `bundle`, or nullptr with the reason in `error`.
std::unique_ptr<LoadedPlugin> loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize,
                                              juce::String& error);

// IComponent::getState into `state`; false when the plug-in gives none.
bool readComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& state);

// IComponent::setState from `state`; false when the plug-in refuses it.
bool writeComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

// The plug-in's settings as a .vstpreset file's contents (the component's and the
// controller's state, as DAWs save presets); false when it gives none.
bool readVstPreset (juce::AudioPluginInstance& instance, juce::MemoryBlock& preset);

// Loads a .vstpreset file's contents; false when the file is not one or is for another plug-in.
bool writeVstPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset);
