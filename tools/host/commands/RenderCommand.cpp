// kivo-host render: an audio file through the plug-in, offline as a DAW's export runs, or
// at the pace of playback with --realtime; optionally with what it removed (--delta) and
// a report of it (--report).

#include "cli/Console.h"
#include "cli/OptionReader.h"
#include "cli/PluginArgument.h"
#include "cli/SettingsOptions.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/EditorWindow.h"
#include "hosting/Failure.h"
#include "hosting/Files.h"
#include "render/BlockRender.h"
#include "render/RenderProtocol.h"

namespace
{
// Everything one render was asked for. An output file that equals juce::File() was not requested,
// and the code below tests for that before it checks or writes one.
struct RenderOptions
{
    PluginLocation plugin;
    juce::File input, output, delta, report, stateOut, vstPresetOut;
    double sampleRate = 0.0; // 0: the input file's rate
    BlockRenderOptions blocks;
    bool editor = false, floatOutput = false;
    PluginSettings settings;
};

double sampleRateFrom (const juce::String& value)
{
    // getDoubleValue reads a leading number and ignores what follows, so "48000Hz" would pass as
    // 48000 without the test of the characters. The range catches the rest: an empty value reads
    // as 0, and 44.1, meant as kHz, is below 8000.
    const double rate = value.getDoubleValue();
    if (! value.containsOnly ("0123456789.") || rate < 8000.0 || rate > 768000.0)
        fail ("--rate takes a sample rate from 8000 to 768000 Hz, not " + value, exitUsage);
    return rate;
}

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    // Four arguments are the least: the command's name, the plug-in, the input and the output. The
    // first three after the name are read by position, so options can only follow them.
    if (args.size() < 4)
        fail (usageText, exitUsage);

    RenderOptions options;
    options.plugin = pluginLocationFromArgument (args[1]);
    options.input = fileFromArgument (args[2]);
    options.output = fileFromArgument (args[3]);

    for (OptionReader reader (args, 4); reader.more();)
    {
        juce::String value;
        if (takeSettingsOption (reader, options.settings) ||
            reader.takeSwitch ("--realtime", options.blocks.realtime) ||
            reader.takeSwitch ("--editor", options.editor) || reader.takeSwitch ("--float", options.floatOutput) ||
            reader.takeSwitch (renderProtocol::progressOption, options.blocks.progressLines))
            continue;
        if (reader.takeValue ("--rate", value))
            options.sampleRate = sampleRateFrom (value);
        else if (reader.takeValue ("--block", value))
        {
            // With random, blockSize becomes the largest block instead of the fixed one. The
            // instances are prepared for 4096, and renderedLine shows "blocks of 1 .. 4096".
            options.blocks.randomBlocks = value == "random";
            options.blocks.blockSize = options.blocks.randomBlocks ? 4096 : blockSizeFrom (value);
        }
        else if (reader.takeValue ("--save-state", value))
            options.stateOut = fileFromArgument (value);
        else if (reader.takeValue ("--save-vstpreset", value))
            options.vstPresetOut = fileFromArgument (value);
        else if (reader.takeValue ("--delta", value))
            options.delta = fileFromArgument (value);
        else if (reader.takeValue ("--report", value))
            options.report = fileFromArgument (value);
        else
            reader.rejectNext();
    }
    requireVst3ForVstPresets (options.plugin.kind, options.settings, options.vstPresetOut);
    return options;
}

// Called for each output path, requested or not; a default File passes both tests.
void refuseToOverwrite (const juce::File& input, const juce::File& output)
{
    // Resolved paths are compared, since two different spellings can lead to the same file.
    if (output != juce::File() && resolvedPath (output) == resolvedPath (input))
        fail ("refusing to overwrite the input " + input.getFullPathName());
    // The parent folder has to exist already, as render does not create it. Finding that out here
    // spares a long render whose result could not be written.
    if (output != juce::File() && (output.isDirectory() || ! output.getParentDirectory().isDirectory()))
        fail ("cannot write " + output.getFullPathName());
}

// The input's format at the rate it is rendered at, mono or stereo.
AudioFileFormat checkInput (const AudioFileReader& reader, const RenderOptions& options)
{
    // This is a copy, so changing the rate leaves the reader's own format alone. A 44100 Hz file
    // with --rate 48000 gives 48000 here, and that rate goes on to the plug-in, the output format
    // and the printed line.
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
    // containerForExtension gives 0 for a name that picks no container. The input's is used then:
    // the mask keeps the container bits of a libsndfile format and drops the sample format, so
    // SF_FORMAT_WAV with SF_FORMAT_PCM_24 becomes SF_FORMAT_WAV.
    const int named = containerForExtension (options.output.getFileExtension());
    AudioFileFormat format;
    if (! outputFormatFor (input, named != 0 ? named : (input.format & SF_FORMAT_TYPEMASK), options.floatOutput,
                           format))
    {
        // With --float the option is the likely cause, so the message offers ways round it;
        // otherwise the input's own format or rate does not fit the container.
        if (options.floatOutput)
            fail (options.output.getFileName() + " cannot hold 32-bit float audio: name a .wav, .aiff or .caf " +
                  "output for --float, or leave --float out to keep the input's sample format");
        fail (options.output.getFileName() + " cannot hold " + input.describe() + " audio at " +
              juce::String (input.sampleRate, 0) + " Hz");
    }
    return format;
}

// The render's settings on an instance that has its channels, and the instance prepared.
void prepare (LoadedPlugin& plugin, const RenderOptions& options, const AudioFileFormat& input)
{
    auto& instance = *plugin.instance;
    const bool realtime = options.blocks.realtime;
    // JUCE's LV2 hosting makes a new instance in prepareToPlay and carries over what the
    // plug-in's state holds, which leaves out a bypass set before: LV2 settings go to the
    // prepared instance.
    const bool settingsBeforePrepare = plugin.kind == PluginFormatKind::vst3;
    if (settingsBeforePrepare)
        applyPluginSettings (instance, options.settings);

    // An export: the plug-in learns it is not real time before it is prepared, as the
    // process mode of its processing setup.
    instance.setNonRealtime (! realtime);
    // Rate and block size are set before prepareToPlay, so the instance already reports the values
    // it is about to be prepared with. The rate is the one checkInput chose, which may differ from
    // the file's.
    instance.setRateAndBufferSizeDetails (input.sampleRate, options.blocks.blockSize);
    instance.prepareToPlay (input.sampleRate, options.blocks.blockSize);
    if (! settingsBeforePrepare)
    {
        applyPluginSettings (instance, options.settings);
        instance.setNonRealtime (! realtime); // a restored state brings its own free-wheeling flag
    }
}

PluginChannels preparePlugin (const RenderOptions& options, const AudioFileFormat& input)
{
    // The function given here makes a loaded instance on request. A failed load leaves through
    // fail, so PluginChannels does not receive a null plug-in from it.
    PluginChannels plugin (input.channels,
                           [&]
                           {
                               juce::String error;
                               auto loaded =
                                   loadPlugin (options.plugin, input.sampleRate, options.blocks.blockSize, error);
                               if (loaded == nullptr)
                                   fail (error);
                               return loaded;
                           });
    // Every instance gets the same settings and the same preparation; otherwise channels handled
    // by different instances would be processed differently.
    for (const auto& instance : plugin.instances())
        prepare (*instance, options, input);
    return plugin;
}

// The speed is the audio's length divided by the time taken: 60 s rendered in 2 s is 30.0x. When
// no time was measured it is shown as 0.0, which avoids a division by zero.
juce::String renderedLine (const RenderOptions& options, const AudioFileFormat& input, const FileSummary& summary,
                           double seconds)
{
    juce::String line = "rendered " + juce::String (summary.durationSeconds, 2) + " s (" +
                        juce::String (input.channels) + " ch, " + juce::String (input.sampleRate, 0) +
                        " Hz, blocks of " + (options.blocks.randomBlocks ? juce::String ("1 .. ") : juce::String()) +
                        juce::String (options.blocks.blockSize) + "): peak in " + juce::String (summary.peakInDb, 1) +
                        " dBFS, peak out " + juce::String (summary.peakOutDb, 1) + " dBFS, " +
                        juce::String (seconds > 0.0 ? summary.durationSeconds / seconds : 0.0, 1) + "x real time";
    if (summary.clippedSamples > 0)
        line << ", " << juce::String (summary.clippedSamples) << " samples clipped";
    return line + " -> " + options.output.getFullPathName();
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
    // All five paths are checked before the plug-in loads, as is the output format after them, so
    // a mistake in either costs no render.
    for (const auto& output : { options.output, options.delta, options.report, options.stateOut, options.vstPresetOut })
        refuseToOverwrite (options.input, output);
    const auto outputFormat = outputFormatOf (options, input);

    const auto plugin = preparePlugin (options, input);
    // The editor, the saved state and the saved preset all belong to this first instance, so what
    // a user changes in the window can end up in the saved files.
    auto& instance = plugin.first();
    RenderOutputs outputs ({ options.output, options.delta, options.report, options.blocks.progressLines },
                           outputFormat);

    const auto startTicks = juce::Time::getHighResolutionTicks();
    // Captures by reference, which holds in both uses below: runWithEditorOpen runs it on a worker
    // thread while this thread dispatches messages, and joins that thread before it returns. The
    // render must therefore not count on being on the message thread.
    const auto render = [&] { renderBlocks (reader, plugin, options.blocks, outputs); };
    if (options.editor)
    {
        error = runWithEditorOpen (instance, render);
        if (error.isNotEmpty())
            fail (error);
    }
    else
        render();
    // Runs for every instance, and only after the last block has been processed.
    for (const auto& loaded : plugin.instances())
        loaded->instance->releaseResources();
    // Includes releasing the instances, and with --editor opening the window too, but not loading
    // or preparing the plug-in, which came before startTicks.
    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    // Saved after the render, so the file holds the state the plug-in ended with and not the one
    // it was given.
    if (options.stateOut != juce::File())
        saveStateFile (instance, options.stateOut);
    if (options.vstPresetOut != juce::File())
        saveVstPresetFile (instance, options.vstPresetOut);
    // finish supplies the figures for both lines below, so it has to come before them; the first
    // is for people, the second, with progress lines on, follows the render protocol.
    const auto summary = outputs.finish (options.input, seconds);

    printLine (renderedLine (options, input, summary, seconds));
    if (options.blocks.progressLines)
        printLine (renderProtocol::summaryLine (jsonText (summary.toJson(), true)));
    return exitOk;
}
