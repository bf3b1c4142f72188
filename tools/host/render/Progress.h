#pragma once

#include <juce_core/juce_core.h>

// A render's progress: a bar on standard error when that is a terminal, or with `asLines`
// its progress lines on standard output for the batch that runs the render. Either
// is written only when the whole percentage changes.
class Progress
{
public:
    Progress (juce::int64 total, bool asLines);

    void show (juce::int64 done);
    void finish(); // clears the bar's line

private:
    juce::int64 total;
    bool asLines, onTerminal;
    int lastPercent = -1;
};
