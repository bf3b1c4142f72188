/*
 * Translates the settings options of a command line into a PluginSettings and back into options.
 * takeSettingsOption is meant for a parsing loop: each call reads at most one option and adds it
 * to the struct that the caller keeps between calls. settingsArguments writes that struct out in a
 * form takeSettingsOption reads again. requireVst3ForVstPresets comes after the loop, when the
 * settings and the preset output file are complete. Wrong usage ends in fail with exitUsage.
 */
#include "cli/SettingsOptions.h"

#include "cli/PluginArgument.h"
#include "core/NamedPresets.h"
#include "hosting/Failure.h"

namespace
{
bool hasStartingPoint (const PluginSettings& settings)
{
    return settings.presetName.isNotEmpty() || settings.pluginPreset.isNotEmpty() || settings.state != juce::File() ||
           settings.vstPreset != juce::File();
}
} // namespace

bool takeSettingsOption (OptionReader& reader, PluginSettings& settings)
{
    juce::String value;
    if (reader.takeValue ("--set", value))
    {
        // Only the presence of '=' is tested here; whether the ID exists or the value fits it is
        // not known yet.
        if (! value.containsChar ('='))
            fail ("--set takes ID=VALUE, not " + value, exitUsage);
        settings.changes.add (value);
        return true;
    }
    const bool preset = reader.takeValue ("--preset", value);
    // Each take runs only if the ones before it failed. Without these guards, a later take could
    // consume the following option as well and overwrite value.
    const bool pluginPreset = ! preset && reader.takeValue ("--plugin-preset", value);
    const bool state = ! preset && ! pluginPreset && reader.takeValue ("--state", value);
    const bool vstPreset = ! preset && ! pluginPreset && ! state && reader.takeValue ("--vstpreset", value);
    if (! preset && ! pluginPreset && ! state && ! vstPreset)
        return false;

    // Tested before anything is stored, so a repeated option is refused too: the second of two
    // --state options finds settings.state already set.
    if (hasStartingPoint (settings))
        fail ("--preset, --plugin-preset, --state and --vstpreset each give the starting point: use one", exitUsage);
    if (pluginPreset)
        settings.pluginPreset = value;
    else if (preset)
    {
        if (kivo::findNamedPreset (value.toStdString()) == nullptr)
            fail ("no preset " + value + " (kivo-host presets lists them)", exitUsage);
        settings.presetName = value;
    }
    else if (state)
        settings.state = fileFromArgument (value);
    else
        settings.vstPreset = fileFromArgument (value);
    return true;
}

juce::StringArray settingsArguments (const PluginSettings& settings)
{
    juce::StringArray args;
    if (settings.presetName.isNotEmpty())
        args.addArray ({ "--preset", settings.presetName });
    if (settings.pluginPreset.isNotEmpty())
        args.addArray ({ "--plugin-preset", settings.pluginPreset });
    // Full paths keep their meaning in a process that has another working directory.
    if (settings.state != juce::File())
        args.addArray ({ "--state", settings.state.getFullPathName() });
    if (settings.vstPreset != juce::File())
        args.addArray ({ "--vstpreset", settings.vstPreset.getFullPathName() });
    for (const auto& change : settings.changes)
        args.addArray ({ "--set", change });
    return args;
}

void requireVst3ForVstPresets (PluginFormatKind kind, const PluginSettings& settings, const juce::File& vstPresetOut)
{
    if (kind == PluginFormatKind::vst3)
        return;
    if (settings.vstPreset != juce::File())
        fail ("--vstpreset is for VST3 plug-ins (--state takes " + formatNameWithArticle (kind) + " state)", exitUsage);
    if (vstPresetOut != juce::File())
        fail ("--save-vstpreset is for VST3 plug-ins (--save-state saves " + formatNameWithArticle (kind) + " state)",
              exitUsage);
}
