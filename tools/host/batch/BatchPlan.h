#pragma once

#include "batch/BatchShard.h"
#include "report/FileSummary.h"

#include <juce_core/juce_core.h>

#include <vector>

// One file of a batch: where it comes from, what it writes, and how it ended.
struct BatchItem
{
    enum class Status
    {
        waiting,
        rendered,
        failed,
        kept // its output exists and --force was not given
    };

    juce::File input;
    juce::String name; // the input's path relative to the folder given, or its file name
    juce::File output, delta, report;
    juce::int64 frames = 0;
    double sampleRate = 0.0;

    Status status = Status::waiting;
    juce::String message; // why it failed or was kept
    FileSummary summary;  // when rendered

    double audioSeconds() const { return sampleRate > 0.0 ? static_cast<double> (frames) / sampleRate : 0.0; }
};

struct BatchOutputs
{
    juce::File folder;
    bool floatWav = false, delta = false, report = false, force = false;
};

// The audio files of `inputs` (files as given, folders searched recursively for audio
// files, leaving out hidden files and anything under the output folder) with their output
// paths. Each is checked before anything renders: an input that is missing, unreadable or
// has more than two channels, an output that would overwrite an input or that another
// input writes too, fails; an existing output is kept unless `force`.
std::vector<BatchItem> planBatch (const juce::Array<juce::File>& inputs, const BatchOutputs& outputs);

// The same for one share of the batch: the plan is made and its outputs checked whole, and
// only the share's files are read. `planFiles` counts the whole plan's files.
struct BatchShare
{
    std::vector<BatchItem> items;
    int planFiles = 0;
};
BatchShare planBatchShare (const juce::Array<juce::File>& inputs, const BatchOutputs& outputs, const BatchShard& shard);
