/*
 * Collects the aligned blocks of a render, writes the output and the optional difference as they
 * arrive, and measures peaks, loudness and the cut along the way. Calls to add come first; finish
 * then closes the audio files, fills the summary, draws the report from it and renames the results
 * last. Failures are thrown, and temporary files not yet renamed are deleted with their owners.
 */
#include "render/RenderOutputs.h"

#include "hosting/Failure.h"
#include "report/ReportImage.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
float peakOf (const juce::AudioBuffer<float>& audio, int frames)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, 0, frames));
    return peak;
}

// Silence becomes -200 dB instead of minus infinity, so the result stays finite.
float toDecibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

void putInPlace (juce::TemporaryFile& temp)
{
    if (! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write " + temp.getTargetFile().getFullPathName());
}
} // namespace

// An audio file being written under its temporary name.
struct RenderOutputs::Written
{
    // When opening fails, the exception destroys temp, which is already constructed, and that
    // deletes the temporary file.
    Written (const juce::File& target, const AudioFileFormat& format)
        : temp (target, juce::TemporaryFile::useHiddenFile)
    {
        juce::String error;
        writer = std::make_unique<AudioFileWriter> (temp.getFile(), format, error);
        if (! writer->isOpen())
            fail ("cannot write " + target.getFullPathName() + " (" + error + ")");
    }

    void write (const juce::AudioBuffer<float>& audio, int frameCount)
    {
        if (! writer->write (audio, frameCount))
            fail ("writing " + temp.getTargetFile().getFullPathName() + " failed");
    }

    void close()
    {
        if (! writer->close())
            fail ("cannot finish writing " + temp.getTargetFile().getFullPathName());
    }

    juce::TemporaryFile temp;
    // Declared after temp so that it is destroyed first and has let go of the file before temp
    // deletes it.
    std::unique_ptr<AudioFileWriter> writer;
};

RenderOutputs::RenderOutputs (const Targets& targetsIn, const AudioFileFormat& formatIn)
    : targets (targetsIn)
    , format (formatIn)
{
    output = std::make_unique<Written> (targets.output, format);
    if (targets.delta != juce::File())
        delta = std::make_unique<Written> (targets.delta, format);
    // finish draws the report from analysis, so a report needs these objects even when summarise
    // is false. The three exist together, which is why later code tests analysis alone.
    if (targets.summarise || targets.report != juce::File())
    {
        analysis = std::make_unique<CutAnalysis> (format.sampleRate, format.channels, format.frames, report::plotWidth,
                                                  report::plotHeight);
        loudnessIn = std::make_unique<LoudnessMeter> (format.channels, format.sampleRate);
        loudnessOut = std::make_unique<LoudnessMeter> (format.channels, format.sampleRate);
    }
}

// Defined here because deleting a Written needs its full type, which the header only declares.
RenderOutputs::~RenderOutputs() = default;

void RenderOutputs::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& rendered, int count)
{
    peakIn = std::max (peakIn, peakOf (input, count));
    peakOut = std::max (peakOut, peakOf (rendered, count));
    output->write (rendered, count);
    if (delta != nullptr)
    {
        // The last argument keeps the memory already allocated when it is large enough, so blocks
        // of changing size do not allocate again and again.
        difference.setSize (format.channels, count, false, false, true);
        for (int c = 0; c < format.channels; ++c)
        {
            difference.copyFrom (c, 0, input, c, 0, count);
            difference.addFrom (c, 0, rendered, c, 0, count, -1.0f);
        }
        delta->write (difference, count);
    }
    if (analysis != nullptr)
    {
        analysis->add (input, rendered, count);
        loudnessIn->add (input, count);
        loudnessOut->add (rendered, count);
    }
    frames += count;
}

FileSummary RenderOutputs::finish (const juce::File& input, double renderSeconds)
{
    output->close();
    if (delta != nullptr)
        delta->close();

    FileSummary summary;
    summary.input = input.getFullPathName();
    summary.output = targets.output.getFullPathName();
    summary.format = format.describe();
    // Uses the frames that arrived, which can be fewer than format.frames when the file ends
    // early.
    summary.durationSeconds = static_cast<double> (frames) / format.sampleRate;
    summary.sampleRateHz = format.sampleRate;
    summary.channels = format.channels;
    summary.peakInDb = toDecibels (peakIn);
    summary.peakOutDb = toDecibels (peakOut);
    summary.clippedSamples = output->writer->clippedSamples();
    summary.renderSeconds = renderSeconds;
    if (delta != nullptr)
        summary.delta = targets.delta.getFullPathName();
    if (analysis != nullptr)
    {
        // Has to run before the summary is taken and the report drawn, because it completes the
        // analysis result.
        analysis->finish();
        summary.cut = analysis->summary();
        summary.loudnessInLufs = loudnessIn->integratedLufs();
        summary.loudnessOutLufs = loudnessOut->integratedLufs();
    }

    std::unique_ptr<juce::TemporaryFile> image, json;
    if (targets.report != juce::File())
    {
        summary.report = targets.report.getFullPathName();
        image = std::make_unique<juce::TemporaryFile> (targets.report, juce::TemporaryFile::useHiddenFile);
        // A report named cut.png gets its data beside it in cut.json.
        json = std::make_unique<juce::TemporaryFile> (targets.report.withFileExtension ("json"),
                                                      juce::TemporaryFile::useHiddenFile);
        juce::PNGImageFormat png;
        auto stream = image->getFile().createOutputStream();
        if (stream == nullptr || ! png.writeImageToStream (report::drawReport (*analysis, summary), *stream))
            fail ("cannot write " + targets.report.getFullPathName());
        // Destroying the stream flushes and closes the image before it is renamed.
        stream.reset();
        if (! json->getFile().replaceWithText (jsonText (summary.toJson(), false) + "\n"))
            fail ("cannot write " + json->getTargetFile().getFullPathName());
    }

    // No target has been touched up to this point, so a throw above leaves older files of the same
    // names as they were.
    putInPlace (output->temp);
    if (delta != nullptr)
        putInPlace (delta->temp);
    if (image != nullptr)
    {
        putInPlace (*image);
        putInPlace (*json);
    }
    return summary;
}
