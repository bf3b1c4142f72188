// kivo-host presets: lists our named presets, or writes them as .vstpreset files that a
// DAW's preset browser offers.

#include "cli/Console.h"
#include "cli/PluginArgument.h"
#include "commands/Commands.h"
#include "core/NamedPresets.h"
#include "hosting/Failure.h"
#include "hosting/PluginSettings.h"

namespace
{
// Run bare, the command prints the table from kivo::namedPresets(). Given a bundle and --write, it
// walks the same table with one hosted instance, whose state is read once up front and put back
// before each preset is applied, settled and saved. The target folder is created before the
// plug-in is loaded, and the code after each check relies on fail not returning.
constexpr double presetRateHz = 48000.0;
constexpr int presetBlockSize = 512;

void listPresets()
{
    for (const auto& preset : kivo::namedPresets())
    {
        printLine (juce::String (preset.name).paddedRight (' ', 18) + preset.purpose);
        // The empty padded string indents the settings to column 18, under the purpose. Padding
        // never cuts, so a longer name pushes its purpose to the right instead.
        printLine (
            juce::String().paddedRight (' ', 18) +
            juce::StringArray (preset.settings.data(), static_cast<int> (preset.settings.size())).joinIntoString (" "));
    }
}

// One instance writes them all, each from the fresh instance's own state.
void writePresets (const PluginLocation& plugin, const juce::File& folder)
{
    juce::String error;
    if (plugin.kind != PluginFormatKind::vst3)
        fail ("presets are written as .vstpreset files, from the VST3 bundle");
    const auto loaded = loadPlugin (plugin, presetRateHz, presetBlockSize, error);
    if (loaded == nullptr)
        fail (error);
    auto& instance = *loaded->instance;
    juce::MemoryBlock freshState;
    if (! readPluginState (instance, freshState))
        fail ("the plug-in gave no state");

    for (const auto& preset : kivo::namedPresets())
    {
        // Without this, whatever the previous preset changed and this one leaves alone could end
        // up in this one's file.
        if (! writePluginState (instance, freshState))
            fail ("the plug-in refused its own state");
        PluginSettings settings;
        settings.presetName = preset.name;
        applyPluginSettings (instance, settings);
        settleSettings (instance);

        // The preset is applied by its name, but the file is called after its title.
        const auto file = folder.getChildFile (juce::String (preset.title) + ".vstpreset");
        saveVstPresetFile (instance, file);
        printLine ("wrote " + file.getFullPathName());
    }
}
} // namespace

int runPresets (const juce::StringArray& args)
{
    // args[0] is the command's own name, so one argument means nothing was asked beyond the list.
    if (args.size() == 1)
    {
        listPresets();
        return exitOk;
    }
    if (args.size() != 4 || args[2] != "--write")
        fail ("usage: kivo-host presets [VST3BUNDLE --write DIR]", exitUsage);

    const auto folder = fileFromArgument (args[3]);
    if (! folder.createDirectory())
        fail ("cannot create the folder " + folder.getFullPathName());
    writePresets (pluginLocationFromArgument (args[1]), folder);
    return exitOk;
}
