#pragma once

#include "hosting/PluginLoader.h"

#include <functional>
#include <memory>
#include <vector>

// How a file's channels meet a plug-in's, as on a DAW's tracks: a plug-in that takes the
// file's channels gets them; a mono file through a stereo-only plug-in (LV2 ports are fixed)
// goes to both channels and comes out as their mean; a stereo file through a mono-only
// plug-in runs on one instance per channel.
class PluginChannels
{
public:
    using Loader = std::function<std::unique_ptr<LoadedPlugin>()>;

    // Loads instances through `load` and gives them their channels; throws a Failure when
    // the plug-in takes neither the file's channels nor mono.
    PluginChannels (int fileChannels, const Loader& load);

    const std::vector<std::unique_ptr<LoadedPlugin>>& instances() const { return plugins; }
    juce::AudioPluginInstance& first() const { return *plugins.front()->instance; }

    // The channels a block's buffer needs: the file's, or the plug-in's when it has more.
    int bufferChannels() const;

    // Processes `frames` frames in place: the file's channels come first in `buffer`, which
    // has bufferChannels(); afterwards they hold the output.
    void process (juce::AudioBuffer<float>& buffer, int frames, juce::MidiBuffer& midi) const;

private:
    int fileChannels;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
};
