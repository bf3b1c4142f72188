#pragma once

#include <juce_core/juce_core.h>

// A progress bar on standard error, shown only when it is a terminal; it redraws only
// when the whole percentage changes.
class Progress
{
public:
    explicit Progress (juce::int64 total);

    void show (juce::int64 done);
    void finish(); // clears the bar's line

private:
    juce::int64 total;
    bool onTerminal;
    int lastPercent = -1;
};
