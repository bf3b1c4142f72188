/*
 * Turns a frame's magnitudes into dB levels that a caller-owned spectrum moves towards or takes
 * over directly, and lowers that spectrum in fixed steps when asked to decay. Bin 0 of the
 * spectrum is neither read nor written.
 */
#include "SpectrumSmoothing.h"

#include "DecibelConversion.h"
#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
constexpr float rise = 0.55f, fall = 0.18f;

void moveTowards (float& s, float d) noexcept
{
    // From -60 dB towards -40 dB a bin rises 11 dB to -49; sent back to -60 it then falls only
    // 1.98 dB.
    s += (d - s) * (d > s ? rise : fall);
    s = std::isfinite (s) ? s : silentSpectrumDb;
}
} // namespace

void smoothSpectrum (const float* magnitudes, float* spectrumDb) noexcept
{
    float levelsDb[spectrumSize];
    levelsDbOf (magnitudes + 1, levelsDb + 1, spectrumSize - 1);
    for (int k = 1; k < spectrumSize; ++k)
        moveTowards (spectrumDb[k], levelsDb[k]);
}

void setSpectrum (const float* magnitudes, float* spectrumDb) noexcept
{
    levelsDbOf (magnitudes + 1, spectrumDb + 1, spectrumSize - 1);
}

bool decaySpectrum (float* spectrumDb) noexcept
{
    constexpr float stepDb = 0.8f;
    bool aboveFloor = false;
    for (int k = 1; k < spectrumSize; ++k)
    {
        // A bin at -99.5 dB stops at exactly -100, so the strict comparison below counts it as
        // silent.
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
} // namespace kivo
