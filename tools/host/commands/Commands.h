#pragma once

#include <juce_core/juce_core.h>

// The commands; each takes the whole argument list (the command's name first) and
// returns the exit status or throws a Failure.
int runInfo (const juce::StringArray& args);
int runRender (const juce::StringArray& args);
int runEditor (const juce::StringArray& args);
int runBatch (const juce::StringArray& args);
int runMerge (const juce::StringArray& args);
int runPresets (const juce::StringArray& args);
