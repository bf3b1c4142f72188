#pragma once

#include <cstdint>

namespace kivo
{
// The analyzer's running picture of sibilance: bursts of 4.5 .. 11 kHz energy that stand
// out from the 300 .. 3000 Hz body by more than their usual ratio. It follows the bursts'
// spectral centroid and derives a band and a depth for the slots that cut sibilance.
struct SibilanceDetector
{
    float ratioAverageDb = -20.0f;
    float centroidHz = 6500.0f;
    float bandLowHz = 4500.0f;
    float bandHighHz = 9500.0f;
    float bandDepthDb = 8.0f;
    bool detecting = false; // detected in this pass or one of the 39 before
    int32_t holdPasses = 0;

    // One frame pass over the smoothed input spectrum (1024 bins in dB).
    void update (const float* spectrumDb, float binHz) noexcept;

    bool operator== (const SibilanceDetector&) const = default;
};
} // namespace kivo
