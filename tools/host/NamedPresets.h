#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Our own starting points for the common jobs, as settings on a fresh OA VoRidod: taken by
// --preset, listed by `kivo-host presets` and written as .vstpreset files for DAWs.
struct NamedPreset
{
    const char* name;  // on the command line
    const char* title; // the .vstpreset file's name, as a DAW's preset browser shows it
    const char* purpose;
    std::vector<const char*> settings; // ID=VALUE, as --set takes them
};

const std::vector<NamedPreset>& namedPresets();

// The preset called `name`, or nullptr.
const NamedPreset* findNamedPreset (const juce::String& name);
