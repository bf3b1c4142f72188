/*
 * Compares the level of the sibilance range with that of the body on each pass and detects a burst
 * when the difference exceeds its own slow average. Only a detection moves the centroid, band and
 * depth; between bursts they keep their last values while a countdown holds the detecting flag.
 */
#include "SibilanceDetector.h"

#include "BinEnergy.h"
#include "DecibelConversion.h"
#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
constexpr float silentBodyDb = -70.0f;
constexpr float silentSibilanceDb = -60.0f;
constexpr float excessNeededDb = 4.0f;
constexpr int32_t holdAfterDetection = 40;

// The power-weighted mean frequency of 3 .. 13 kHz; false when there is no power there.
bool centroidOf (const float* spectrumDb, float binHz, float& centroidHz) noexcept
{
    int first = 0, end = 0;
    binRange (binHz, 3000.0f, 13000.0f, first, end);
    float powers[spectrumSize];
    powersOf (spectrumDb + first, powers, end - first);
    double power = 0.0, weighted = 0.0;
    for (int k = first; k < end; ++k)
    {
        const auto p = static_cast<double> (powers[k - first]);
        power += p;
        weighted += static_cast<double> (k) * p * static_cast<double> (binHz);
    }
    // Written as a negation so that a NaN sum also counts as no power.
    if (! (power > 1.0e-12))
        return false;
    centroidHz = static_cast<float> (weighted / power);
    return true;
}

// A NaN that reached the spectrum must not stick here for the rest of the session.
void resetIfNotFinite (float& value, float initial) noexcept
{
    if (! std::isfinite (value))
        value = initial;
}
} // namespace

void SibilanceDetector::update (const float* spectrumDb, float binHz) noexcept
{
    const float sibilanceDb = binRangeLevelDb (spectrumDb, binHz, 4500.0f, 11000.0f);
    const float bodyDb = binRangeLevelDb (spectrumDb, binHz, 300.0f, 3000.0f);

    bool detected = false;
    float ratio = 0.0f;
    if (bodyDb > silentBodyDb)
    {
        ratio = sibilanceDb - bodyDb;
        // The average moves before the test and includes this pass: from -20 dB, a ratio of -15
        // gives -19.9, an excess of 4.9 dB. A silent body leaves it alone.
        ratioAverageDb += (ratio - ratioAverageDb) * 0.02f;
        detected = sibilanceDb > silentSibilanceDb && ratio > ratioAverageDb + excessNeededDb;
    }

    if (detected)
    {
        float c = 0.0f;
        if (centroidOf (spectrumDb, binHz, c))
            centroidHz += (c - centroidHz) * 0.35f;

        const float centre = centroidHz;
        // A centre of 6500 Hz aims at about 4333 to 10400 Hz; the band's edges go 15 % of the way
        // per pass.
        float low = centre / 1.5f;
        low = low < 2500.0f ? 2500.0f : std::min (low, 12000.0f);
        float high = centre * 1.6f;
        high = high < 1.3f * low ? 1.3f * low : std::min (high, 16000.0f);
        bandLowHz += (low - bandLowHz) * 0.15f;
        bandHighHz += (high - bandHighHz) * 0.15f;

        // An excess of 10 dB asks for 12 dB, and from 15 dB on the depth stays at 16.
        float depth = (ratio - ratioAverageDb) * 0.8f + 4.0f;
        depth = depth < 4.0f ? 4.0f : std::min (depth, 16.0f);
        bandDepthDb += (depth - bandDepthDb) * 0.2f;

        holdPasses = holdAfterDetection;
        detecting = true;
    }
    else if (holdPasses > 0)
    {
        --holdPasses;
        detecting = holdPasses != 0;
    }
    else
    {
        detecting = false;
    }

    // A default-constructed detector supplies the fallback values, so they are defined only in the
    // struct.
    const SibilanceDetector initial;
    resetIfNotFinite (ratioAverageDb, initial.ratioAverageDb);
    resetIfNotFinite (centroidHz, initial.centroidHz);
    resetIfNotFinite (bandLowHz, initial.bandLowHz);
    resetIfNotFinite (bandHighHz, initial.bandHighHz);
    resetIfNotFinite (bandDepthDb, initial.bandDepthDb);
}
} // namespace kivo
