// kivo-host render: an audio file through the plug-in, offline as a DAW's export runs, or
// at the pace of playback with --realtime; optionally with what it removed (--delta) and
// a report of it (--report).

#include "AudioFile.h"
#include "CommandLine.h"
#include "EditorWindow.h"
#include "PluginLoader.h"
#include "PluginSettings.h"
#include "Progress.h"
#include "RenderOutputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct RenderOptions
{
    PluginLocation plugin;
    juce::File input, output, delta, report, stateOut, vstPresetOut;
    double sampleRate = 0.0;   // 0: the input file's rate
    int blockSize = 512;       // the largest block with randomBlocks
    bool randomBlocks = false; // every block's size drawn from 1 .. blockSize, the same in every run
    bool realtime = false, editor = false, floatOutput = false, progressLines = false;
    PluginSettings settings;
};

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    if (args.size() < 4)
        fail (usageText, exitUsage);

    RenderOptions options;
    options.plugin = pluginLocationFromArgument (args[1]);
    options.input = fileFromArgument (args[2]);
    options.output = fileFromArgument (args[3]);

    for (int i = 4; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (options.settings.takeOption (args, i))
            continue;
        if (flag == "--realtime" || flag == "--editor" || flag == "--float" || flag == "--progress-lines")
        {
            options.realtime |= flag == "--realtime";
            options.editor |= flag == "--editor";
            options.floatOutput |= flag == "--float";
            options.progressLines |= flag == "--progress-lines";
            continue;
        }
        if (! juce::StringArray { "--rate", "--block", "--save-state", "--save-vstpreset", "--delta", "--report" }
                  .contains (flag))
            fail ("unknown option " + flag, exitUsage);
        if (i + 1 >= args.size())
            fail ("missing value after " + flag, exitUsage);
        const auto value = args[++i];

        if (flag == "--rate")
        {
            options.sampleRate = value.getDoubleValue();
            if (! value.containsOnly ("0123456789.") || options.sampleRate < 8000.0 || options.sampleRate > 768000.0)
                fail ("--rate takes a sample rate from 8000 to 768000 Hz, not " + value, exitUsage);
        }
        else if (flag == "--block" && value == "random")
        {
            options.randomBlocks = true;
            options.blockSize = 4096;
        }
        else if (flag == "--block")
            options.blockSize = parseBlockSize (value);
        else if (flag == "--save-state")
            options.stateOut = fileFromArgument (value);
        else if (flag == "--save-vstpreset")
            options.vstPresetOut = fileFromArgument (value);
        else if (flag == "--delta")
            options.delta = fileFromArgument (value);
        else
            options.report = fileFromArgument (value);
    }
    requireVst3ForVstPresets (options.plugin.kind, options.settings, options.vstPresetOut);
    return options;
}

void refuseToOverwrite (const juce::File& input, const juce::File& output)
{
    if (output != juce::File() && resolvedPath (output) == resolvedPath (input))
        fail ("refusing to overwrite the input " + input.getFullPathName());
    if (output != juce::File() && (output.isDirectory() || ! output.getParentDirectory().isDirectory()))
        fail ("cannot write " + output.getFullPathName());
}

// The input's format at the rate it is rendered at, mono or stereo.
AudioFileFormat checkInput (const AudioFileReader& reader, const RenderOptions& options)
{
    auto format = reader.format();
    if (format.channels < 1 || format.channels > 2)
        fail ("the input has " + juce::String (format.channels) + " channels; mono or stereo only");
    if (options.sampleRate > 0.0)
        format.sampleRate = options.sampleRate;
    return format;
}

// The input's sample format in the container the output's name asks for (or the input's).
AudioFileFormat outputFormatOf (const RenderOptions& options, const AudioFileFormat& input)
{
    const int named = containerForExtension (options.output.getFileExtension());
    AudioFileFormat format;
    if (! outputFormatFor (input, named != 0 ? named : (input.format & SF_FORMAT_TYPEMASK), options.floatOutput,
                           format))
        fail (options.output.getFileName() + " cannot hold " +
              (options.floatOutput ? juce::String ("32-bit float") : input.describe()) + " audio at " +
              juce::String (input.sampleRate, 0) + " Hz");
    return format;
}

// The channels a plug-in may take for a file's: the file's own, as a speaker layout or as
// discrete channels (an LV2 plug-in's ports without a group); for a mono file then stereo,
// as a DAW's mono track feeds a stereo-only plug-in (LV2 ports are fixed).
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

std::unique_ptr<LoadedPlugin> load (const RenderOptions& options, const AudioFileFormat& input)
{
    juce::String error;
    auto plugin = loadPlugin (options.plugin, input.sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        fail (error);
    return plugin;
}

// The render's settings on an instance that has its channels, and the instance prepared.
void prepare (LoadedPlugin& plugin, const RenderOptions& options, const AudioFileFormat& input)
{
    auto& instance = *plugin.instance;
    // JUCE's LV2 hosting makes a new instance in prepareToPlay and carries over what the
    // plug-in's state holds, which leaves out a bypass set before: LV2 settings go to the
    // prepared instance.
    const bool settingsBeforePrepare = plugin.kind == PluginFormatKind::vst3;
    if (settingsBeforePrepare)
        applyPluginSettings (instance, options.settings);

    // An export: the plug-in learns it is not real time before it is prepared, as the
    // process mode of its processing setup.
    instance.setNonRealtime (! options.realtime);
    instance.setRateAndBufferSizeDetails (input.sampleRate, options.blockSize);
    instance.prepareToPlay (input.sampleRate, options.blockSize);
    if (! settingsBeforePrepare)
    {
        applyPluginSettings (instance, options.settings);
        instance.setNonRealtime (! options.realtime); // a restored state brings its own free-wheeling flag
    }
}

// The plug-in prepared for the input's channels with the render's settings: one instance,
// or, when it takes only mono and the file has more channels, one instance per channel,
// as a DAW runs a mono plug-in on a stereo track.
std::vector<std::unique_ptr<LoadedPlugin>> preparePlugins (const RenderOptions& options, const AudioFileFormat& input)
{
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
    plugins.push_back (load (options, input));
    if (! takeChannels (*plugins.front()->instance, channelSetsFor (input.channels)))
    {
        if (input.channels == 1 || ! takeChannels (*plugins.front()->instance, channelSetsFor (1)))
            fail ("the plug-in does not take " + channelSetsFor (input.channels).front().getDescription() +
                  " in and out");
        while (static_cast<int> (plugins.size()) < input.channels)
        {
            plugins.push_back (load (options, input));
            if (! takeChannels (*plugins.back()->instance, channelSetsFor (1)))
                fail ("a second instance of the plug-in does not take Mono in and out");
        }
    }
    for (auto& plugin : plugins)
        prepare (*plugin, options, input);
    return plugins;
}

// Where the samples of a block start: a view of `frames` frames from `start` on, of the
// first `channels` channels (all when 0).
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int start, int frames, int channels = 0)
{
    return { buffer.getArrayOfWritePointers(), channels > 0 ? channels : buffer.getNumChannels(), start, frames };
}

// A file with fewer channels than the plug-in (mono through stereo): its first channel goes
// to the others, and what comes out is their mean.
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
        count -= frames;
        for (int c = 0; c < samples.getNumChannels(); ++c)
            std::memmove (samples.getWritePointer (c), samples.getReadPointer (c, frames),
                          sizeof (float) * static_cast<size_t> (count));
    }

private:
    juce::AudioBuffer<float> samples;
    int count = 0;
};

// The whole input through the plug-in in blocks, each output sample handed on with the
// input sample it lines up with: a plug-in's latency is taken out, and silence after the
// end pushes out its last samples.
void renderBlocks (AudioFileReader& reader, const std::vector<std::unique_ptr<LoadedPlugin>>& plugins,
                   const RenderOptions& options, RenderOutputs& outputs)
{
    auto& instance = *plugins.front()->instance;
    const bool perChannel = plugins.size() > 1;
    const int channels = reader.format().channels, blockSize = options.blockSize;
    const int pluginChannels = perChannel ? channels : std::max (channels, instance.getTotalNumInputChannels());
    const double sampleRate = instance.getSampleRate();
    juce::int64 length = reader.format().frames;
    int latencyLeft = std::max (0, instance.getLatencySamples());
    juce::AudioBuffer<float> buffer (pluginChannels, blockSize);
    PendingInput pendingInput (channels, latencyLeft + blockSize);
    juce::MidiBuffer midi;
    Progress progress (length, options.progressLines);
    const auto startTicks = juce::Time::getHighResolutionTicks();
    std::mt19937 random (1);
    std::uniform_int_distribution<int> randomSize (1, blockSize);

    for (juce::int64 readPos = 0, writePos = 0; writePos < length;)
    {
        buffer.clear();
        int n = options.randomBlocks ? randomSize (random) : blockSize;
        if (readPos < length)
        {
            n = static_cast<int> (std::min<juce::int64> (n, length - readPos));
            const int got = reader.read (buffer, n);
            if (got < n)
                length = readPos + got; // the file is shorter than its header said
            readPos += got;
        }
        pendingInput.append (buffer, n);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), pluginChannels, n);
        spreadToPluginChannels (block, channels, n);
        midi.clear();
        if (perChannel)
            for (int c = 0; c < channels; ++c)
            {
                juce::AudioBuffer<float> channel (block.getArrayOfWritePointers() + c, 1, n);
                plugins[static_cast<size_t> (c)]->instance->processBlock (channel, midi);
            }
        else
            instance.processBlock (block, midi);
        foldToFileChannels (block, channels, n);

        const int skipped = std::min (latencyLeft, n);
        latencyLeft -= skipped;
        const int kept = static_cast<int> (std::min<juce::int64> (n - skipped, length - writePos));
        if (kept <= 0)
            continue;
        outputs.add (pendingInput.oldest (kept), viewOf (buffer, skipped, kept, channels), kept);
        pendingInput.drop (kept);
        writePos += kept;
        progress.show (writePos);

        if (options.realtime)
        {
            const double due = static_cast<double> (writePos) / sampleRate;
            const double elapsed =
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
            if (due > elapsed)
                juce::Thread::sleep (static_cast<int> ((due - elapsed) * 1000.0));
        }
    }
    progress.finish();
}
} // namespace

int runRender (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);
    if (! options.input.existsAsFile())
        fail ("no input file at " + options.input.getFullPathName());
    juce::String error;
    AudioFileReader reader (options.input, error);
    if (! reader.isOpen())
        fail (error);
    const auto input = checkInput (reader, options);
    for (const auto& output : { options.output, options.delta, options.report, options.stateOut, options.vstPresetOut })
        refuseToOverwrite (options.input, output);
    const auto outputFormat = outputFormatOf (options, input);

    const auto plugins = preparePlugins (options, input);
    auto& instance = *plugins.front()->instance;
    RenderOutputs outputs ({ options.output, options.delta, options.report, options.progressLines }, outputFormat);

    const auto startTicks = juce::Time::getHighResolutionTicks();
    if (options.editor)
    {
        error = runWithEditorOpen (instance, [&] { renderBlocks (reader, plugins, options, outputs); });
        if (error.isNotEmpty())
            fail (error);
    }
    else
    {
        renderBlocks (reader, plugins, options, outputs);
    }
    for (auto& plugin : plugins)
        plugin->instance->releaseResources();
    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    if (options.stateOut != juce::File())
        saveStateFile (instance, options.stateOut);
    if (options.vstPresetOut != juce::File())
        saveVstPresetFile (instance, options.vstPresetOut);
    const auto summary = outputs.finish (options.input, seconds);

    juce::String line = "rendered " + juce::String (summary.durationSeconds, 2) + " s (" +
                        juce::String (input.channels) + " ch, " + juce::String (input.sampleRate, 0) +
                        " Hz, blocks of " + (options.randomBlocks ? juce::String ("1 .. ") : juce::String()) +
                        juce::String (options.blockSize) + "): peak in " + juce::String (summary.peakInDb, 1) +
                        " dBFS, peak out " + juce::String (summary.peakOutDb, 1) + " dBFS, " +
                        juce::String (seconds > 0.0 ? summary.durationSeconds / seconds : 0.0, 1) + "x real time";
    if (summary.clippedSamples > 0)
        line << ", " << juce::String (summary.clippedSamples) << " samples clipped";
    printLine (line + " -> " + options.output.getFullPathName());
    if (options.progressLines)
        printLine ("summary " + jsonText (summary.toJson(), true));
    return exitOk;
}
