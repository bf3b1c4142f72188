#include "SpectrumSmoothing.h"

#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

void smoothSpectrum (const float* magnitudes, float* spectrumDb) noexcept
{
    constexpr float rise = 0.55f, fall = 0.18f;
    constexpr float fullScaleMagnitude = 1.0f / 512.0f; // a full-scale sine through the Hann window
    for (int k = 1; k < spectrumSize; ++k)
    {
        const float d = 20.0f * std::log10 (magnitudes[k] * fullScaleMagnitude + 1.0e-9f);
        float s = spectrumDb[k];
        s += (d - s) * (d > s ? rise : fall);
        spectrumDb[k] = std::isfinite (s) ? s : silentSpectrumDb;
    }
}

void decaySpectrum (float* spectrumDb) noexcept
{
    constexpr float stepDb = 0.8f;
    for (int k = 1; k < spectrumSize; ++k)
        spectrumDb[k] = std::max (spectrumDb[k] - stepDb, silentSpectrumDb);
}
