#pragma once

namespace kivo
{
// The analyzer's FFT: 2048 points, so bin k stands for k * binHz with binHz = rate / 2048,
// and bins 1 .. 1023 carry the spectrum (bin 0 is never used).
constexpr int fftPoints = 2048;
constexpr int spectrumSize = fftPoints / 2;
constexpr int lastBin = spectrumSize - 1;
constexpr float silentSpectrumDb = -100.0f;

inline float binHzFor (float sampleRate) noexcept { return sampleRate * (1.0f / 2048.0f); }

// A fractional bin limited to [low, high] before it becomes an integer, truncated toward
// zero; a NaN gives low, so that no rate or frequency (NaN, a zero bin width) can make the
// conversion undefined.
inline int binWithin (float bin, int low, int high) noexcept
{
    if (! (bin >= static_cast<float> (low)))
        return low;
    return bin < static_cast<float> (high) ? static_cast<int> (bin) : high;
}

// Bin index of a frequency (what the scans and sums start from), within 0 .. spectrumSize;
// every caller clamps to a narrower range anyway.
inline int truncatedBin (float hz, float binHz) noexcept { return binWithin (hz / binHz, 0, spectrumSize); }
} // namespace kivo
