#pragma once

#include "batch/BatchPlan.h"

#include <vector>

// What a batch tells when it ends: the totals, a line per file as it finishes, the summary
// table and summary.json. The words for how a file ended are chosen here alone.
struct BatchTotals
{
    int rendered = 0, failed = 0, kept = 0;
    double audioSeconds = 0.0, renderSeconds = 0.0, wallSeconds = 0.0;
    int jobs = 1;

    double realTimeFactor() const { return wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0; }
    double realTimeFactorPerJob() const { return renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0; }
    double filesPerMinute() const { return wallSeconds > 0.0 ? 60.0 * rendered / wallSeconds : 0.0; }
};

BatchTotals totalsOf (const std::vector<BatchItem>& items, double wallSeconds, int jobs);

// "ok      a.wav  10.2 s  largest cut ..." as a file finishes, on a terminal.
juce::String finishedLine (const BatchItem& item);

// The summary table, its totals line and where summary.json is.
juce::StringArray summaryTable (const std::vector<BatchItem>& items, const BatchTotals& totals,
                                const juce::File& summaryFile);

// Where the plug-in came from and how it was set, for summary.json.
struct BatchSource
{
    juce::String plugin, format;
    juce::StringArray settings; // the settings options as given
};

// summary.json: the source, every file's summary and how it ended, and the totals.
juce::var summaryJson (const std::vector<BatchItem>& items, const BatchTotals& totals, const BatchSource& source);
// The same around file entries as the other writes them (a merge keeps its shares' own).
juce::var summaryJson (const juce::Array<juce::var>& files, const BatchTotals& totals, const BatchSource& source);

// How a file ended, from the word summary.json gives it.
BatchItem::Status statusFromJson (const juce::String& word);
