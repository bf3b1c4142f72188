#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A task's share of a batch that several tasks render between them (the tasks of a cluster's
// array job): share K of N takes the files at the plan's positions K - 1, K - 1 + N, ...,
// the plan being the same on every task (the inputs in the order given, each folder's files
// by their paths in it). A batch of one share is the whole batch.
struct BatchShard
{
    int index = 1; // K, 1 .. count
    int count = 1; // N

    bool isWhole() const { return count == 1; }
    bool takes (size_t planPosition) const
    {
        return planPosition % static_cast<size_t> (count) == static_cast<size_t> (index - 1);
    }
    // How many of a plan of `planFiles` files this share takes.
    int filesOf (int planFiles) const { return planFiles >= index ? (planFiles - index) / count + 1 : 0; }
    // "summary-K-of-N.json", where the share's summary goes beside the outputs.
    juce::String summaryFileName() const;

    // "K/N" with 1 <= K <= N (N at most 100000); nothing for anything else.
    static std::optional<BatchShard> fromText (const juce::String& text);
    // The share whose summary a file of that name holds.
    static std::optional<BatchShard> fromSummaryFileName (const juce::String& fileName);
};
