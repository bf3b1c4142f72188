#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

// A command's result, a line on standard output.
inline void printLine (const juce::String& text) { std::cout << text << '\n'; }
