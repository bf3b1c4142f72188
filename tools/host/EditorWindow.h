#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Opens a plug-in's editor in a desktop window (through the VST3 view for a VST3 plug-in)
// for `seconds`, optionally feeding it audio from a background thread as a playing DAW
// would, and optionally saves a screenshot of the window. Returns an error message or "".
juce::String showEditor (juce::AudioPluginInstance& instance, double seconds, bool withAudio,
                         const juce::File& screenshot);

// Call first thing in main: X must know that several threads talk to it.
void prepareX11ForPlugins();
