/*
 * Maps logarithmically spaced bands onto spectrum bins, then reads one level per band: the peak
 * where a band spans several bins, an interpolated value where it holds one.
 */
#include "DisplayBand.h"

#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
void buildDisplayBands (float sampleRate, DisplayBand* bands) noexcept
{
    const float binHz = binHzFor (sampleRate);
    for (int k = 0; k < numDisplayBands; ++k)
    {
        // Each edge is 1000^(1/80), about 1.09, times the one before: band 0 runs from 20 to about
        // 21.8 Hz.
        const float lowHz = 20.0f * std::pow (1000.0f, static_cast<float> (k) / 80.0f);
        const float highHz = 20.0f * std::pow (1000.0f, static_cast<float> (k + 1) / 80.0f);
        auto& band = bands[k];
        band.firstBin = binWithin (std::floor (lowHz / binHz), 1, lastBin - 1);
        const int32_t e = binWithin (std::ceil (highHz / binHz), 0, spectrumSize);
        band.endBin = e > band.firstBin ? std::min (e, lastBin) : band.firstBin + 1;
        const float c = std::sqrt (lowHz * highHz) / binHz;
        // Negated so that a NaN also becomes 1; the upper limit leaves a bin above for the
        // interpolation.
        band.centreBin = ! (c >= 1.0f) ? 1.0f : std::min (c, static_cast<float> (lastBin - 1));
    }
}

float displayBandLevelDb (const DisplayBand& band, const float* spectrumDb) noexcept
{
    if (band.endBin > band.firstBin + 1)
    {
        float level = -120.0f;
        for (int k = band.firstBin; k < band.endBin; ++k)
            level = std::max (level, spectrumDb[k]);
        return level;
    }
    // A centre of 3.25 gives 0.75 of bin 3 plus 0.25 of bin 4, so narrow bands sharing a bin can
    // still differ.
    const int i = static_cast<int> (band.centreBin);
    const float f = band.centreBin - static_cast<float> (i);
    return (1.0f - f) * spectrumDb[i] + f * spectrumDb[i + 1];
}

void computeDisplayBandLevels (const DisplayBand* bands, const float* spectrumDb, float* levelsDb) noexcept
{
    for (int k = 0; k < numDisplayBands; ++k)
        levelsDb[k] = displayBandLevelDb (bands[k], spectrumDb);
}
} // namespace kivo
