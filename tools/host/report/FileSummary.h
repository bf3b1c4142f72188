#pragma once

#include "report/CutAnalysis.h"

#include <juce_core/juce_core.h>

#include <optional>

// What a render did to one file: written beside the report as JSON, and passed from a
// batch's render process to the batch as one line of JSON.
struct FileSummary
{
    juce::String input, output, delta, report;
    juce::String format;
    double durationSeconds = 0.0;
    double sampleRateHz = 0.0;
    int channels = 0;
    double peakInDb = -200.0, peakOutDb = -200.0;
    std::optional<double> loudnessInLufs, loudnessOutLufs;
    std::optional<CutAnalysis::Summary> cut;
    juce::int64 clippedSamples = 0;
    double renderSeconds = 0.0;

    juce::var toJson() const;
    static FileSummary fromJson (const juce::var& json);
};

// JSON text with numbers to three decimals, on one line or indented.
juce::String jsonText (const juce::var& json, bool oneLine);
