/*
 * Runs a file through a plug-in block by block and passes on pairs of input and output that belong
 * to the same moment. A block is read, queued as input, processed in place, stripped of what is
 * left of the latency and handed on beside the oldest queued input. Reading and writing keep
 * separate positions because the output lags behind, and the write position decides when the loop
 * ends.
 */
#include "render/BlockRender.h"

#include "render/Progress.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Where the samples of a block start: a view of `frames` frames from `start` on, of the
// first `channels` channels (all when 0).
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int start, int frames, int channels = 0)
{
    // Refers to the buffer's own memory without copying, so a view must not outlive the buffer.
    return { buffer.getArrayOfWritePointers(), channels > 0 ? channels : buffer.getNumChannels(), start, frames };
}

// Samples read but not yet matched by output: the plug-in's latency plus one block.
class PendingInput
{
public:
    PendingInput (int channels, int capacity) : samples (channels, capacity) {}

    void append (const juce::AudioBuffer<float>& block, int frames)
    {
        for (int c = 0; c < samples.getNumChannels(); ++c)
            samples.copyFrom (c, count, block, c, 0, frames);
        count += frames;
    }
    juce::AudioBuffer<float> oldest (int frames) { return viewOf (samples, 0, frames); }
    void drop (int frames)
    {
        // Lowered first, so that just the remaining samples are moved; they can overlap their new
        // place, hence memmove.
        count -= frames;
        for (int c = 0; c < samples.getNumChannels(); ++c)
            std::memmove (samples.getWritePointer (c), samples.getReadPointer (c, frames),
                          sizeof (float) * static_cast<size_t> (count));
    }

private:
    juce::AudioBuffer<float> samples;
    int count = 0;
};
} // namespace

void renderBlocks (AudioFileReader& reader, const PluginChannels& plugin, const BlockRenderOptions& blocks,
                   RenderOutputs& outputs)
{
    auto& instance = plugin.first();
    const int channels = reader.format().channels, blockSize = blocks.blockSize;
    const double sampleRate = instance.getSampleRate();
    juce::int64 length = reader.format().frames;
    int latencyLeft = std::max (0, instance.getLatencySamples());
    juce::AudioBuffer<float> buffer (plugin.bufferChannels(), blockSize);
    // Between blocks the queue holds at most the latency's worth of samples, so one more block
    // fits. With a latency of 700 and blocks of 512, the first block keeps nothing, the second
    // skips 188 and keeps 324, and 700 of the 1024 queued samples stay.
    PendingInput pendingInput (channels, latencyLeft + blockSize);
    juce::MidiBuffer midi;
    Progress progress (length, blocks.progressLines);
    const auto startTicks = juce::Time::getHighResolutionTicks();
    std::mt19937 random (1);
    std::uniform_int_distribution<int> randomSize (1, blockSize);

    for (juce::int64 readPos = 0, writePos = 0; writePos < length;)
    {
        // Once the file is read to its end, this cleared buffer is the silence that goes in.
        buffer.clear();
        int n = blocks.randomBlocks ? randomSize (random) : blockSize;
        if (readPos < length)
        {
            n = static_cast<int> (std::min<juce::int64> (n, length - readPos));
            const int got = reader.read (buffer, n);
            if (got < n)
                length = readPos + got; // the file is shorter than its header said
            readPos += got;
        }
        // Must come before process, which overwrites the input with the output.
        pendingInput.append (buffer, n);
        plugin.process (buffer, n, midi);

        const int skipped = std::min (latencyLeft, n);
        latencyLeft -= skipped;
        const int kept = static_cast<int> (std::min<juce::int64> (n - skipped, length - writePos));
        if (kept <= 0)
            continue;
        outputs.add (pendingInput.oldest (kept), viewOf (buffer, skipped, kept, channels), kept);
        pendingInput.drop (kept);
        writePos += kept;
        progress.show (writePos);

        if (blocks.realtime)
        {
            // Measured from the start of the render, so the rounding of one sleep does not add up
            // over the blocks.
            const double due = static_cast<double> (writePos) / sampleRate;
            const double elapsed =
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
            if (due > elapsed)
                juce::Thread::sleep (static_cast<int> ((due - elapsed) * 1000.0));
        }
    }
    progress.finish();
}
