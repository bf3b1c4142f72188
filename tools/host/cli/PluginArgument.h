#pragma once

#include "hosting/PluginLoader.h"

#include <juce_core/juce_core.h>

// A path as the user typed it, relative to the working directory.
juce::File fileFromArgument (const juce::String& path);

// The plug-in argument: an existing folder or file is a bundle (LV2 when it is named *.lv2),
// anything else with a URI scheme an LV2 URI; throws a Failure otherwise.
PluginLocation pluginLocationFromArgument (const juce::String& argument);
