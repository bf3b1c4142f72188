// kivo-host render: a WAV file through the plug-in, offline as a DAW's export runs, or at
// the pace of playback with --realtime.

#include "CommandLine.h"
#include "ParameterLookup.h"
#include "PluginLoader.h"
#include "Progress.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct RenderOptions
{
    juce::File bundle, input, output, stateIn, stateOut;
    double sampleRate = 0.0; // 0: the input file's rate
    int blockSize = 512;
    bool realtime = false;
    juce::StringArray settings;
};

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    if (args.size() < 4)
        fail (usageText, exitUsage);

    RenderOptions options;
    options.bundle = fileFromArgument (args[1]);
    options.input = fileFromArgument (args[2]);
    options.output = fileFromArgument (args[3]);

    for (int i = 4; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--realtime")
        {
            options.realtime = true;
            continue;
        }
        if (! juce::StringArray { "--rate", "--block", "--set", "--state", "--save-state" }.contains (flag))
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
        else if (flag == "--block")
        {
            options.blockSize = value.getIntValue();
            if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                fail ("--block takes a block size from 1 to 65536 samples, not " + value, exitUsage);
        }
        else if (flag == "--set")
        {
            if (! value.containsChar ('='))
                fail ("--set takes ID=VALUE, not " + value, exitUsage);
            options.settings.add (value);
        }
        else if (flag == "--state")
            options.stateIn = fileFromArgument (value);
        else
            options.stateOut = fileFromArgument (value);
    }
    return options;
}

void applySettings (juce::AudioProcessor& processor, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        const auto key = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* parameter = findParameter (processor, key);
        if (parameter == nullptr)
            fail ("unknown parameter " + key + " (kivo-host info lists them)");

        juce::String error;
        const float normalised = normalisedValueFor (*parameter, text, error);
        if (error.isNotEmpty())
            fail ("--set " + setting + ": " + error);
        parameter->setValueNotifyingHost (normalised);
    }
}

void loadStateFile (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state))
        fail ("cannot read the state file " + file.getFullPathName());
    if (! writeComponentState (instance, state))
        fail ("the plug-in refused the state in " + file.getFullPathName());
}

void saveStateFile (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    if (! readComponentState (instance, state))
        fail ("the plug-in gave no state");

    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (state.getData(), state.getSize()) ||
        ! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write the state file " + file.getFullPathName());
}

float toDecibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }
} // namespace

int runRender (const juce::StringArray& args)
{
    const auto options = parseRenderOptions (args);

    if (! options.input.existsAsFile())
        fail ("no input file at " + options.input.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (options.input.createInputStream().release(), true));
    if (reader == nullptr)
        fail (options.input.getFullPathName() + " is not a readable WAV file");

    const int numChannels = static_cast<int> (reader->numChannels);
    if (numChannels < 1 || numChannels > 2)
        fail ("the input has " + juce::String (numChannels) + " channels; mono or stereo only");

    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : reader->sampleRate;
    const int blockSize = options.blockSize;

    if (options.output.isDirectory() || ! options.output.getParentDirectory().isDirectory())
        fail ("cannot write " + options.output.getFullPathName());

    juce::String error;
    const auto plugin = loadVst3Plugin (options.bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        fail (error);
    auto& instance = *plugin->instance;

    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! instance.setBusesLayout (layout))
        fail ("the plug-in does not take " + channelSet.getDescription() + " in and out");

    if (options.stateIn != juce::File())
        loadStateFile (instance, options.stateIn);
    applySettings (instance, options.settings);

    // An export: the plug-in learns it is not real time before it is prepared, as the
    // process mode of its processing setup.
    instance.setNonRealtime (! options.realtime);
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    juce::TemporaryFile temp (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write " + options.output.getFullPathName());
        writer.reset (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));
        if (writer == nullptr)
            fail ("cannot write a WAV file at " + options.output.getFullPathName());
        stream.release(); // the writer owns it now
    }

    const auto startTicks = juce::Time::getHighResolutionTicks();
    const juce::int64 length = reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f;
    Progress progress (length);

    for (juce::int64 pos = 0; pos < length; pos += blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (blockSize, length - pos));
        buffer.clear();
        reader->read (&buffer, 0, n, pos, true, numChannels > 1);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            peakIn = std::max (peakIn, block.getMagnitude (c, 0, n));

        midi.clear();
        instance.processBlock (block, midi);

        for (int c = 0; c < numChannels; ++c)
            peakOut = std::max (peakOut, block.getMagnitude (c, 0, n));
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            fail ("writing " + options.output.getFullPathName() + " failed");
        progress.show (pos + n);

        if (options.realtime)
        {
            const double due = static_cast<double> (pos + n) / sampleRate;
            const double elapsed =
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
            if (due > elapsed)
                juce::Thread::sleep (static_cast<int> ((due - elapsed) * 1000.0));
        }
    }
    progress.finish();
    instance.releaseResources();

    if (options.stateOut != juce::File())
        saveStateFile (instance, options.stateOut);

    writer.reset(); // finishes the header
    if (! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write " + options.output.getFullPathName());

    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double audioSeconds = static_cast<double> (length) / sampleRate;
    printLine ("rendered " + juce::String (audioSeconds, 2) + " s (" + juce::String (numChannels) + " ch, " +
               juce::String (sampleRate, 0) + " Hz, blocks of " + juce::String (blockSize) + "): peak in " +
               juce::String (toDecibels (peakIn), 1) + " dBFS, peak out " + juce::String (toDecibels (peakOut), 1) +
               " dBFS, " + juce::String (seconds > 0.0 ? audioSeconds / seconds : 0.0, 1) + "x real time -> " +
               options.output.getFullPathName());
    return exitOk;
}
