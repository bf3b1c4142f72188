#pragma once

#include "render/AudioFile.h"
#include "render/PluginChannels.h"
#include "render/RenderOutputs.h"

// How a render hands the audio to the plug-in, and how it shows its progress.
struct BlockRenderOptions
{
    int blockSize = 512;        // the largest block with randomBlocks
    bool randomBlocks = false;  // every block's size drawn from 1 .. blockSize, the same in every run
    bool realtime = false;      // blocks at the pace of playback instead of as fast as they go
    bool progressLines = false; // progress as lines for the batch that runs the render
};

// The whole input through the prepared plug-in in blocks, each output sample handed to
// `outputs` with the input sample it lines up with: a plug-in's latency is taken out, and
// silence after the end pushes out its last samples.
void renderBlocks (AudioFileReader& reader, const PluginChannels& plugin, const BlockRenderOptions& blocks,
                   RenderOutputs& outputs);
