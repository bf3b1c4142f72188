#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A VST3 or LV2 plug-in loaded the way a DAW loads it, and its state (what a DAW stores in a
// project) read and written through the format's own interface.
enum class PluginFormatKind
{
    vst3,
    lv2
};

// Where a plug-in comes from: a VST3 bundle's path, an LV2 bundle's path, or the URI of an
// LV2 plug-in installed where LV2 hosts look (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2).
struct PluginLocation
{
    PluginFormatKind kind = PluginFormatKind::vst3;
    juce::String pathOrUri;
};

juce::String formatName (PluginFormatKind kind);
juce::String formatNameWithArticle (PluginFormatKind kind); // "an LV2"
PluginFormatKind formatOf (const juce::AudioPluginInstance& instance);

struct LoadedPlugin
{
    PluginFormatKind kind = PluginFormatKind::vst3;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The plug-in at `location`, or nullptr with the reason in `error`.
std::unique_ptr<LoadedPlugin> loadPlugin (const PluginLocation& location, double sampleRate, int blockSize,
                                          juce::String& error);

// The plug-in's state into `state`: a VST3 plug-in's component state (IComponent::getState),
// an LV2 plug-in's state as Turtle text (as LV2 hosts save it); false when it gives none.
bool readPluginState (juce::AudioPluginInstance& instance, juce::MemoryBlock& state);

// Restores a state that readPluginState gave for the same format (or an LV2 host saved, its
// relative URIs resolved against `stateFile`, the file it was read from); false when the
// plug-in refuses it or it is not a state of the plug-in's format.
bool writePluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state,
                       const juce::File& stateFile = {});

// The plug-in's settings as a .vstpreset file's contents (the component's and the
// controller's state, as DAWs save presets); false when it gives none.
bool readVstPreset (juce::AudioPluginInstance& instance, juce::MemoryBlock& preset);

// Loads a .vstpreset file's contents; false when the file is not one or is for another plug-in.
bool writeVstPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset);
