#pragma once

#include "analysis/SpectrumLayout.h"

#include <array>

namespace kivo
{
// What the audio thread hands an open display after a frame pass: the analysis' smoothed
// input spectrum and the latest 2048 output samples (a mono mix), at the rate they were
// taken at.
struct DisplayFrame
{
    std::array<float, spectrumSize> inputSpectrumDb {};
    std::array<float, fftPoints> output {};
    double sampleRate = 0.0;
};
} // namespace kivo
