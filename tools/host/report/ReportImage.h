#pragma once

#include "report/CutAnalysis.h"
#include "report/FileSummary.h"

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
} // namespace report
