/*
 * Sums a stretch of a dB spectrum as power, after turning the frequency limits into a bin range
 * that is never empty.
 */
#include "BinEnergy.h"

#include "DecibelConversion.h"
#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
void binRange (float binHz, float lowHz, float highHz, int& first, int& end) noexcept
{
    int a = truncatedBin (lowHz, binHz);
    a = a < 2 ? 1 : std::min (a, lastBin - 1);
    const int e = truncatedBin (highHz, binHz);
    first = a;
    // The start is at most lastBin - 1, so the one-bin fallback for a narrow or reversed range
    // still ends by lastBin.
    end = e > a ? std::min (e, lastBin) : a + 1;
}

double binRangeEnergy (const float* spectrumDb, float binHz, float lowHz, float highHz) noexcept
{
    int first = 0, end = 0;
    binRange (binHz, lowHz, highHz, first, end);
    float powers[spectrumSize];
    powersOf (spectrumDb + first, powers, end - first);
    double energy = 0.0;
    for (int i = 0; i < end - first; ++i)
        energy += static_cast<double> (powers[i]);
    return energy;
}

float binRangeLevelDb (const float* spectrumDb, float binHz, float lowHz, float highHz) noexcept
{
    // The 1e-12 keeps the logarithm finite: zero energy reads -120 dB.
    return static_cast<float> (10.0 * std::log10 (1.0e-12 + binRangeEnergy (spectrumDb, binHz, lowHz, highHz)));
}
} // namespace kivo
