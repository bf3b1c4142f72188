#pragma once

#include "report/CutAnalysis.h"

#include <juce_core/juce_core.h>

#include <optional>

// Plain texts the report's picture and the terminal share: "6.3 kHz", "1:02.5", "-2.9" dB
// (or "-inf"), "-18.3" LUFS (or "-"), "14 %", "9.4 dB at 6.3 kHz" (or "none").
namespace report
{
juce::String frequencyText (double hz);
juce::String timeText (double seconds);
juce::String decibelText (double db);
juce::String loudnessText (const std::optional<double>& lufs);
juce::String percentText (double share);
juce::String largestCutText (const CutAnalysis::Summary& cut);
} // namespace report
