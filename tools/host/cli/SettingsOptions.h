#pragma once

#include "cli/OptionReader.h"
#include "hosting/PluginSettings.h"

// The SETTINGS options every command that renders takes: --preset, --state or --vstpreset
// as the starting point (at most one), and --set ID=VALUE on top.

// Takes the settings option that comes next and its value; false when the next option is
// none. Throws a usage Failure for a malformed one.
bool takeSettingsOption (OptionReader& reader, PluginSettings& settings);

// The options again, for a render in another process and the batch's summary.
juce::StringArray settingsArguments (const PluginSettings& settings);

// .vstpreset files belong to VST3: throws a usage Failure when `settings` read one or
// `vstPresetOut` would write one for a plug-in of another format.
void requireVst3ForVstPresets (PluginFormatKind kind, const PluginSettings& settings, const juce::File& vstPresetOut);
