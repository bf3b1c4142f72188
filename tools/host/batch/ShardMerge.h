#pragma once

#include "batch/BatchShard.h"
#include "batch/BatchSummary.h"

#include <vector>

// A share's summary-K-of-N.json is its summary.json with the share and the whole plan's size.
juce::var shareSummaryJson (const std::vector<BatchItem>& items, const BatchTotals& totals, const BatchSource& source,
                            const BatchShard& shard, int planFiles);

// The shares of one batch joined: the batch's files in its plan's order (each as its share's
// summary wrote it), the totals over all of them, and the source they were made with.
struct MergedBatch
{
    juce::Array<juce::var> files;
    std::vector<BatchItem> items; // the same files, for the table
    BatchTotals totals;           // wall time: the longest share's; jobs: all shares'
    BatchSource source;
    juce::StringArray sharesWithFailures; // "2 of 4: b.wav, c.wav"
};

// Reads every summary-K-of-N.json in `folder` and joins them. Fails, saying why, unless they
// are all the shares of one batch: one N, every K from 1 to N, made with the same plug-in,
// settings and plan, and every file of the plan exactly once.
MergedBatch mergeShares (const juce::File& folder);
