#include "render/PluginChannels.h"

#include "hosting/Failure.h"

#include <algorithm>

namespace
{
// The channels a plug-in may take for a file's: the file's own, as a speaker layout or as
// discrete channels (an LV2 plug-in's ports without a group); for a mono file then stereo.
std::vector<juce::AudioChannelSet> channelSetsFor (int channels)
{
    std::vector<juce::AudioChannelSet> sets { juce::AudioChannelSet::canonicalChannelSet (channels),
                                              juce::AudioChannelSet::discreteChannels (channels) };
    if (channels == 1)
        sets.insert (sets.end(), { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::discreteChannels (2) });
    return sets;
}

// Gives the plug-in the first of `sets` it takes in and out; false when it takes none.
bool takeChannels (juce::AudioPluginInstance& instance, const std::vector<juce::AudioChannelSet>& sets)
{
    return std::any_of (sets.begin(), sets.end(),
                        [&instance] (const juce::AudioChannelSet& set)
                        {
                            juce::AudioProcessor::BusesLayout layout;
                            layout.inputBuses.add (set);
                            layout.outputBuses.add (set);
                            return instance.setBusesLayout (layout);
                        });
}

// A file with fewer channels than the plug-in: its first channel goes to the others, and
// what comes out is their mean.
void spreadToPluginChannels (juce::AudioBuffer<float>& buffer, int fileChannels, int frames)
{
    for (int c = fileChannels; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, buffer, 0, 0, frames);
}

void foldToFileChannels (juce::AudioBuffer<float>& buffer, int fileChannels, int frames)
{
    const int pluginChannels = buffer.getNumChannels();
    if (pluginChannels <= fileChannels)
        return;
    for (int c = 1; c < pluginChannels; ++c)
        buffer.addFrom (0, 0, buffer, c, 0, frames);
    buffer.applyGain (0, 0, frames, 1.0f / static_cast<float> (pluginChannels));
}
} // namespace

PluginChannels::PluginChannels (int fileChannelsIn, const Loader& load) : fileChannels (fileChannelsIn)
{
    plugins.push_back (load());
    if (takeChannels (first(), channelSetsFor (fileChannels)))
        return;
    if (fileChannels == 1 || ! takeChannels (first(), channelSetsFor (1)))
        fail ("the plug-in does not take " + channelSetsFor (fileChannels).front().getDescription() + " in and out");
    while (static_cast<int> (plugins.size()) < fileChannels)
    {
        plugins.push_back (load());
        if (! takeChannels (*plugins.back()->instance, channelSetsFor (1)))
            fail ("a second instance of the plug-in does not take Mono in and out");
    }
}

int PluginChannels::bufferChannels() const
{
    return plugins.size() > 1 ? fileChannels : std::max (fileChannels, first().getTotalNumInputChannels());
}

void PluginChannels::process (juce::AudioBuffer<float>& buffer, int frames, juce::MidiBuffer& midi) const
{
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), bufferChannels(), frames);
    spreadToPluginChannels (block, fileChannels, frames);
    midi.clear();
    if (plugins.size() > 1)
        for (int c = 0; c < fileChannels; ++c)
        {
            juce::AudioBuffer<float> channel (block.getArrayOfWritePointers() + c, 1, frames);
            plugins[static_cast<size_t> (c)]->instance->processBlock (channel, midi);
        }
    else
        first().processBlock (block, midi);
    foldToFileChannels (block, fileChannels, frames);
}
