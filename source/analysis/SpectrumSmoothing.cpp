#include "SpectrumSmoothing.h"

#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float rise = 0.55f, fall = 0.18f;

float levelDbOf (float magnitude) noexcept
{
    constexpr float fullScaleMagnitude = 1.0f / 512.0f; // a full-scale sine through the Hann window
    return 20.0f * std::log10 (magnitude * fullScaleMagnitude + 1.0e-9f);
}

void moveTowards (float& s, float d) noexcept
{
    s += (d - s) * (d > s ? rise : fall);
    s = std::isfinite (s) ? s : silentSpectrumDb;
}
} // namespace

void smoothSpectrum (const float* magnitudes, float* spectrumDb) noexcept
{
    for (int k = 1; k < spectrumSize; ++k)
        moveTowards (spectrumDb[k], levelDbOf (magnitudes[k]));
}

bool smoothSpectrumOfSilence (float* spectrumDb) noexcept
{
    // Worked out at run time, as every other bin's level is: a compiler folding the constant
    // may round it differently from the library's log10.
    volatile float zero = 0.0f;
    const float d = levelDbOf (zero);
    bool changed = false;
    for (int k = 1; k < spectrumSize; ++k)
    {
        const float before = spectrumDb[k];
        moveTowards (spectrumDb[k], d);
        changed = changed || spectrumDb[k] != before;
    }
    return changed;
}

void setSpectrum (const float* magnitudes, float* spectrumDb) noexcept
{
    for (int k = 1; k < spectrumSize; ++k)
        spectrumDb[k] = levelDbOf (magnitudes[k]);
}

bool decaySpectrum (float* spectrumDb) noexcept
{
    constexpr float stepDb = 0.8f;
    bool aboveFloor = false;
    for (int k = 1; k < spectrumSize; ++k)
    {
        spectrumDb[k] = std::max (spectrumDb[k] - stepDb, silentSpectrumDb);
        aboveFloor = aboveFloor || spectrumDb[k] > silentSpectrumDb;
    }
    return aboveFloor;
}

void decaySpectrum (float* spectrumDb, uint32_t steps) noexcept
{
    // Once every bin is at the floor, further steps change nothing.
    for (uint32_t i = 0; i < steps && decaySpectrum (spectrumDb); ++i)
    {
    }
}
