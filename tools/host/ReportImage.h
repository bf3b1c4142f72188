#pragma once

#include "CutAnalysis.h"
#include "FileSummary.h"

#include <juce_graphics/juce_graphics.h>

// The picture of what a render did to a file: the input's spectrogram, the output's and a
// map of the cut in dB, on a logarithmic frequency axis, in the editor's dark look.
namespace report
{
constexpr int imageWidth = 1200;
constexpr int imageHeight = 900;
constexpr int plotWidth = 1010; // one analysis column per pixel
constexpr int plotHeight = 230; // one analysis row per pixel

juce::Image drawReport (const CutAnalysis& analysis, const FileSummary& summary);

// Plain texts the report and the terminal share: "6.3 kHz", "1:02.5", "-2.9" dB (or
// "-inf"), "-18.3" LUFS (or "-"), "14 %", "9.4 dB at 6.3 kHz" (or "none").
juce::String frequencyText (double hz);
juce::String timeText (double seconds);
juce::String decibelText (double db);
juce::String loudnessText (const std::optional<double>& lufs);
juce::String percentText (double share);
juce::String largestCutText (const CutAnalysis::Summary& cut);
} // namespace report
