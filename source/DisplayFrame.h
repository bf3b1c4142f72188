#pragma once

#include "analysis/SpectrumLayout.h"

#include <array>

namespace kivo
{
// What the audio thread hands an open display every 512 samples: the latest 2048 input and
// output samples (mono mixes), at the rate they were taken at.
struct DisplayFrame
{
    std::array<float, fftPoints> input {};
    std::array<float, fftPoints> output {};
    double sampleRate = 0.0;
};
} // namespace kivo
