#pragma once

#include <juce_core/juce_core.h>

// A batch's progress bar on standard error: files done of total, audio done of total,
// the multiple of real time so far and the time left. Redrawn in place; cleared before a
// line is printed above it.
class BatchProgress
{
public:
    BatchProgress (int files, double audioSeconds, bool visible);

    void show (int filesDone, double audioSecondsDone);
    void clear();

private:
    int totalFiles;
    double totalAudioSeconds;
    bool visible;
    juce::int64 startTicks;
    size_t shownWidth = 0;
};
