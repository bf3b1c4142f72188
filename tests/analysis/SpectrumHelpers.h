#pragma once

#include "analysis/BinEnergy.h"
#include "analysis/SpectrumLayout.h"

#include <cmath>
#include <vector>

namespace kivo
{
// Synthetic smoothed spectra (1024 bins in dB) for the analysis tests.
inline std::vector<float> flatSpectrum (float levelDb) { return std::vector<float> (spectrumSize, levelDb); }

// Sets the bins that binRangeLevelDb sums for lowHz .. highHz so that their level is levelDb.
inline void setRangeLevel (std::vector<float>& s, float binHz, float lowHz, float highHz, float levelDb)
{
    int first = 0, end = 0;
    binRange (binHz, lowHz, highHz, first, end);
    const float perBin = levelDb - 10.0f * std::log10 (static_cast<float> (end - first));
    for (int k = first; k < end; ++k)
        s[static_cast<size_t> (k)] = perBin;
}

constexpr float binHz48k = 48000.0f / 2048.0f; // 23.4375
} // namespace kivo
