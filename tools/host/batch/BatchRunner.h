#pragma once

#include "batch/BatchPlan.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Renders the waiting files of a batch, `jobs` at a time, each with `kivo-host render` in
// a process of its own: a plug-in that crashes on one file fails that file alone, and
// every file is rendered exactly as it would be on its own.
class BatchRunner
{
public:
    // `renderArguments` follow "render BUNDLE IN OUT" for every file.
    BatchRunner (std::vector<BatchItem>& items, const juce::StringArray& renderArguments, int jobs);
    ~BatchRunner();

    // Waits up to `milliseconds` and returns the items that ended since the last call.
    std::vector<size_t> waitForFinished (int milliseconds);
    bool allFinished();

    // Audio rendered so far, of finished and running files.
    double audioSecondsDone() const;

private:
    void work();
    void render (size_t index);
    void finished (size_t index);

    std::vector<BatchItem>& items;
    juce::StringArray renderArguments;
    std::unique_ptr<std::atomic<juce::int64>[]> framesDone;
    std::atomic<size_t> nextItem { 0 };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<size_t> newlyFinished;
    size_t finishedCount = 0, toRender = 0;
    std::vector<std::thread> workers;
};
