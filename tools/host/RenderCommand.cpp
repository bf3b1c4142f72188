// kivo-host render: an audio file through the plug-in, offline as a DAW's export runs, or
// at the pace of playback with --realtime; optionally with what it removed (--delta) and
// a report of it (--report).

#include "AudioFile.h"
#include "CommandLine.h"
#include "CutAnalysis.h"
#include "FileSummary.h"
#include "LoudnessMeter.h"
#include "PluginLoader.h"
#include "PluginSettings.h"
#include "Progress.h"
#include "ReportImage.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct RenderOptions
{
    juce::File bundle, input, output, delta, report, stateOut, vstPresetOut;
    double sampleRate = 0.0; // 0: the input file's rate
    int blockSize = 512;
    bool realtime = false, floatOutput = false, progressLines = false;
    PluginSettings settings;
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
        if (options.settings.takeOption (args, i))
            continue;
        if (flag == "--realtime" || flag == "--float" || flag == "--progress-lines")
        {
            (flag == "--realtime" ? options.realtime
             : flag == "--float"  ? options.floatOutput
                                  : options.progressLines) = true;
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
    return options;
}

// A file written under a hidden temporary name and renamed when everything succeeded.
struct PendingFile
{
    explicit PendingFile (const juce::File& target) : temp (target, juce::TemporaryFile::useHiddenFile) {}
    juce::TemporaryFile temp;
};

std::unique_ptr<AudioFileWriter> openWriter (const juce::File& file, const AudioFileFormat& format)
{
    juce::String error;
    auto writer = std::make_unique<AudioFileWriter> (file, format, error);
    if (! writer->isOpen())
        fail (error);
    return writer;
}

void refuseToOverwrite (const juce::File& input, const juce::File& output)
{
    if (output != juce::File() && resolvedPath (output) == resolvedPath (input))
        fail ("refusing to overwrite the input " + input.getFullPathName());
    if (output != juce::File() && (output.isDirectory() || ! output.getParentDirectory().isDirectory()))
        fail ("cannot write " + output.getFullPathName());
}

float toDecibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

// Where the samples of a block start: a view of `frames` frames from `start` on.
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int start, int frames)
{
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, frames };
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
    AudioFileFormat inputFormat = reader.format();
    const int numChannels = inputFormat.channels;
    if (numChannels < 1 || numChannels > 2)
        fail ("the input has " + juce::String (numChannels) + " channels; mono or stereo only");

    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : inputFormat.sampleRate;
    const int blockSize = options.blockSize;
    inputFormat.sampleRate = sampleRate;

    for (const auto& output : { options.output, options.delta, options.report, options.stateOut, options.vstPresetOut })
        refuseToOverwrite (options.input, output);
    const int extensionContainer = containerForExtension (options.output.getFileExtension());
    AudioFileFormat outputFormat;
    if (! outputFormatFor (inputFormat,
                           extensionContainer != 0 ? extensionContainer : (inputFormat.format & SF_FORMAT_TYPEMASK),
                           options.floatOutput, outputFormat))
        fail (options.output.getFileName() + " cannot hold " +
              (options.floatOutput ? juce::String ("32-bit float") : inputFormat.describe()) + " audio at " +
              juce::String (sampleRate, 0) + " Hz");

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
    applyPluginSettings (instance, options.settings);

    // An export: the plug-in learns it is not real time before it is prepared, as the
    // process mode of its processing setup.
    instance.setNonRealtime (! options.realtime);
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
    const int latency = std::max (0, instance.getLatencySamples());

    PendingFile outputFile (options.output);
    auto writer = openWriter (outputFile.temp.getFile(), outputFormat);
    std::unique_ptr<PendingFile> deltaFile;
    std::unique_ptr<AudioFileWriter> deltaWriter;
    if (options.delta != juce::File())
    {
        deltaFile = std::make_unique<PendingFile> (options.delta);
        deltaWriter = openWriter (deltaFile->temp.getFile(), outputFormat);
    }

    // What the summary and the report need; a plain render only counts peaks.
    const bool summarise = options.progressLines || options.report != juce::File();
    std::unique_ptr<CutAnalysis> analysis;
    std::unique_ptr<LoudnessMeter> loudnessIn, loudnessOut;
    if (summarise)
    {
        analysis = std::make_unique<CutAnalysis> (sampleRate, numChannels, inputFormat.frames, report::plotWidth,
                                                  report::plotHeight);
        loudnessIn = std::make_unique<LoudnessMeter> (numChannels, sampleRate);
        loudnessOut = std::make_unique<LoudnessMeter> (numChannels, sampleRate);
    }

    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::int64 length = inputFormat.frames;
    juce::AudioBuffer<float> buffer (numChannels, blockSize), difference (numChannels, blockSize);
    PendingInput pendingInput (numChannels, latency + blockSize);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f;
    Progress progress (length, options.progressLines);
    int latencyLeft = latency;

    for (juce::int64 readPos = 0, writePos = 0; writePos < length;)
    {
        buffer.clear();
        int n = blockSize; // after the end, silence pushes out the plug-in's last samples
        if (readPos < length)
        {
            n = static_cast<int> (std::min<juce::int64> (blockSize, length - readPos));
            const int got = reader.read (buffer, n);
            if (got < n)
                length = readPos + got; // the file is shorter than its header said
            readPos += got;
        }
        pendingInput.append (buffer, n);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        midi.clear();
        instance.processBlock (block, midi);

        const int skipped = std::min (latencyLeft, n);
        latencyLeft -= skipped;
        const int kept = static_cast<int> (std::min<juce::int64> (n - skipped, length - writePos));
        if (kept <= 0)
            continue;

        auto in = pendingInput.oldest (kept);
        auto out = viewOf (buffer, skipped, kept);
        for (int c = 0; c < numChannels; ++c)
        {
            peakIn = std::max (peakIn, in.getMagnitude (c, 0, kept));
            peakOut = std::max (peakOut, out.getMagnitude (c, 0, kept));
        }
        if (! writer->write (out, kept))
            fail ("writing " + options.output.getFullPathName() + " failed");
        if (deltaWriter != nullptr)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                difference.copyFrom (c, 0, in, c, 0, kept);
                difference.addFrom (c, 0, out, c, 0, kept, -1.0f);
            }
            if (! deltaWriter->write (difference, kept))
                fail ("writing " + options.delta.getFullPathName() + " failed");
        }
        if (summarise)
        {
            analysis->add (in, out, kept);
            loudnessIn->add (in, kept);
            loudnessOut->add (out, kept);
        }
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
    instance.releaseResources();

    if (options.stateOut != juce::File())
        saveStateFile (instance, options.stateOut);
    if (options.vstPresetOut != juce::File())
        saveVstPresetFile (instance, options.vstPresetOut);

    if (! writer->close() || (deltaWriter != nullptr && ! deltaWriter->close()))
        fail ("cannot finish writing " + options.output.getFullPathName());

    const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double audioSeconds = static_cast<double> (length) / sampleRate;
    FileSummary summary;
    summary.input = options.input.getFullPathName();
    summary.output = options.output.getFullPathName();
    summary.format = outputFormat.describe();
    summary.durationSeconds = audioSeconds;
    summary.sampleRateHz = sampleRate;
    summary.channels = numChannels;
    summary.peakInDb = toDecibels (peakIn);
    summary.peakOutDb = toDecibels (peakOut);
    summary.clippedSamples = writer->clippedSamples();
    summary.renderSeconds = seconds;
    if (deltaFile != nullptr)
        summary.delta = options.delta.getFullPathName();

    std::unique_ptr<PendingFile> imageFile, jsonFile;
    if (summarise)
    {
        analysis->finish();
        summary.cut = analysis->summary();
        summary.loudnessInLufs = loudnessIn->integratedLufs();
        summary.loudnessOutLufs = loudnessOut->integratedLufs();
    }
    if (options.report != juce::File())
    {
        summary.report = options.report.getFullPathName();
        imageFile = std::make_unique<PendingFile> (options.report);
        jsonFile = std::make_unique<PendingFile> (options.report.withFileExtension ("json"));
        juce::PNGImageFormat png;
        auto stream = imageFile->temp.getFile().createOutputStream();
        if (stream == nullptr || ! png.writeImageToStream (report::drawReport (*analysis, summary), *stream))
            fail ("cannot write " + options.report.getFullPathName());
        stream.reset();
        if (! jsonFile->temp.getFile().replaceWithText (jsonText (summary.toJson(), false) + "\n"))
            fail ("cannot write " + jsonFile->temp.getTargetFile().getFullPathName());
    }

    for (auto* pending : { &outputFile, deltaFile.get(), imageFile.get(), jsonFile.get() })
        if (pending != nullptr && ! pending->temp.overwriteTargetFileWithTemporary())
            fail ("cannot write " + pending->temp.getTargetFile().getFullPathName());

    juce::String line = "rendered " + juce::String (audioSeconds, 2) + " s (" + juce::String (numChannels) + " ch, " +
                        juce::String (sampleRate, 0) + " Hz, blocks of " + juce::String (blockSize) + "): peak in " +
                        juce::String (summary.peakInDb, 1) + " dBFS, peak out " + juce::String (summary.peakOutDb, 1) +
                        " dBFS, " + juce::String (seconds > 0.0 ? audioSeconds / seconds : 0.0, 1) + "x real time";
    if (summary.clippedSamples > 0)
        line << ", " << juce::String (summary.clippedSamples) << " samples clipped";
    printLine (line + " -> " + options.output.getFullPathName());
    if (options.progressLines)
        printLine ("summary " + jsonText (summary.toJson(), true));
    return exitOk;
}
