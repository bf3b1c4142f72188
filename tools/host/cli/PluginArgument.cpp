/*
 * Resolves what the user typed into files and plug-in locations, trying the file system before
 * reading the argument as a URI.
 */
#include "cli/PluginArgument.h"

#include "hosting/Failure.h"

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

PluginLocation pluginLocationFromArgument (const juce::String& argument)
{
    const auto file = fileFromArgument (argument);
    if (file.exists())
        return { file.hasFileExtension ("lv2") ? PluginFormatKind::lv2 : PluginFormatKind::vst3,
                 file.getFullPathName() };
    const auto scheme = argument.upToFirstOccurrenceOf (":", false, false);
    // "urn:example:x" has the scheme "urn" and passes; a single letter before the colon, as in
    // "C:", does not count as a scheme, nor does one with capitals.
    if (argument.contains (":") && scheme.length() > 1 &&
        scheme.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789+-."))
        return { PluginFormatKind::lv2, argument };
    const auto kind = file.hasFileExtension ("vst3") ? "VST3 " : file.hasFileExtension ("lv2") ? "LV2 " : "plug-in ";
    fail (juce::String ("no ") + kind + "bundle at " + file.getFullPathName());
}
