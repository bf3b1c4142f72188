#pragma once

#include "render/AudioFile.h"
#include "report/CutAnalysis.h"
#include "report/FileSummary.h"
#include "report/LoudnessMeter.h"

#include <memory>

// Everything a render writes: the output, and on request what was removed (input minus
// output) and a report with its summary. All are written under hidden temporary names and
// renamed into place only when every one of them is complete.
class RenderOutputs
{
public:
    struct Targets
    {
        juce::File output, delta, report; // delta and report may be left empty
        bool summarise = false;           // measure loudness and the cut even without a report
    };

    // Throws a Failure when a file cannot be created.
    RenderOutputs (const Targets& targets, const AudioFileFormat& format);
    ~RenderOutputs();

    // `frames` samples of the input and of the output that came of them, aligned.
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int frames);

    // Finishes every file and puts it in place; throws a Failure when one cannot be written.
    FileSummary finish (const juce::File& input, double renderSeconds);

private:
    struct Written;

    Targets targets;
    AudioFileFormat format;
    std::unique_ptr<Written> output, delta;
    juce::AudioBuffer<float> difference;
    std::unique_ptr<CutAnalysis> analysis;
    std::unique_ptr<LoudnessMeter> loudnessIn, loudnessOut;
    float peakIn = 0.0f, peakOut = 0.0f;
    juce::int64 frames = 0;
};
