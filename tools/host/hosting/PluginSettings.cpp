/*
 * Brings a plug-in instance to the settings a render starts from and writes its resulting settings
 * to disk. Whole-state sources go in first and single parameter changes last, because a preset or
 * state loaded later could overwrite them. Changes reach the plug-in's processor only with audio,
 * so settleSettings has to run between applyPluginSettings and the two save functions for a saved
 * file to show them. Problems surface as a thrown Failure, which leaves the instance with whatever
 * was applied before it.
 */
#include "hosting/PluginSettings.h"

#include "core/NamedPresets.h"
#include "hosting/Failure.h"
#include "hosting/Files.h"
#include "hosting/ParameterLookup.h"

namespace
{
// Applies the changes in order, so with "lo2=100" and then "lo2=120" the second one stays.
// `source` only completes the error message for an unknown parameter.
void setParameters (juce::AudioProcessor& processor, const juce::StringArray& changes, const juce::String& source)
{
    for (const auto& change : changes)
    {
        // Both halves split at the first "=": "lo2 = 120" gives "lo2" and "120". Without a "=" the
        // whole entry is the key and the text is empty.
        const auto key = change.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = change.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* parameter = findParameter (processor, key);
        if (parameter == nullptr)
            fail ("unknown parameter " + key + source + " (kivo-host info lists them)");

        juce::String error;
        const float normalised = normalisedValueFor (*parameter, text, error);
        if (error.isNotEmpty())
            fail ("--set " + change + ": " + error);
        parameter->setValueNotifyingHost (normalised);
    }
}

juce::MemoryBlock loadFile (const juce::File& file, const juce::String& what)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        fail ("cannot read the " + what + " " + file.getFullPathName());
    return data;
}
} // namespace

namespace
{
// As a host's preset menu applies it: the plug-in's program of that name.
void applyPluginPreset (juce::AudioPluginInstance& instance, const juce::String& name)
{
    juce::StringArray names;
    for (int i = 0; i < instance.getNumPrograms(); ++i)
    {
        // The match is exact and case-sensitive, and the first of several programs with the same
        // name wins.
        if (instance.getProgramName (i) == name)
            return instance.setCurrentProgram (i);
        names.add (instance.getProgramName (i).quoted());
    }
    fail ("the plug-in has no preset " + name.quoted() + " (it has " +
          (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ")) + ")");
}
} // namespace

void applyPluginSettings (juce::AudioPluginInstance& instance, const PluginSettings& settings)
{
    if (settings.pluginPreset.isNotEmpty())
        applyPluginPreset (instance, settings.pluginPreset);
    if (const auto* preset = kivo::findNamedPreset (settings.presetName.toStdString()))
        setParameters (instance,
                       juce::StringArray (preset->settings.data(), static_cast<int> (preset->settings.size())),
                       " in the preset " + settings.presetName + ": it is made for OA VoRidod");
    // An empty File means the option was not given, so nothing is read. The file itself is passed
    // along as the base for an LV2 state's relative URIs.
    if (settings.state != juce::File() &&
        ! writePluginState (instance, loadFile (settings.state, "state file"), settings.state))
    {
        const auto kind = formatOf (instance);
        fail ("the plug-in refused the state in " + settings.state.getFullPathName() + " (" +
              formatNameWithArticle (kind) + " plug-in takes a state saved from it through " + formatName (kind) + ")");
    }
    if (settings.vstPreset != juce::File() && ! writeVstPreset (instance, loadFile (settings.vstPreset, "preset file")))
        fail (settings.vstPreset.getFullPathName() + " is not a VST3 preset of this plug-in");
    setParameters (instance, settings.changes, {});
}

void settleSettings (juce::AudioPluginInstance& instance)
{
    constexpr double rateHz = 48000.0;
    constexpr int blockSize = 512;
    instance.setNonRealtime (true);
    instance.prepareToPlay (rateHz, blockSize);
    // processBlock works in place, so the buffer needs the larger of the two channel counts: 1 in
    // and 2 out takes 2.
    juce::AudioBuffer<float> silence (
        std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    // A new AudioBuffer's samples are uninitialised.
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
    instance.releaseResources();
}

void saveStateFile (juce::AudioPluginInstance& instance, const juce::File& file)
{
    // The state is fetched before the file is touched, so a plug-in that gives none leaves an
    // existing file as it was.
    juce::MemoryBlock state;
    if (! readPluginState (instance, state))
        fail ("the plug-in gave no state");
    writeFileInPlace (file, state.getData(), state.getSize());
}

void saveVstPresetFile (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock preset;
    if (! readVstPreset (instance, preset))
        fail ("the plug-in gave no preset");
    writeFileInPlace (file, preset.getData(), preset.getSize());
}
