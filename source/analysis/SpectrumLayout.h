#pragma once

// The analyzer's FFT: 2048 points, so bin k stands for k * binHz with binHz = rate / 2048,
// and bins 1 .. 1023 carry the spectrum (bin 0 is never used).
constexpr int fftPoints = 2048;
constexpr int spectrumSize = fftPoints / 2;
constexpr int lastBin = spectrumSize - 1;
constexpr float silentSpectrumDb = -100.0f;

inline float binHzFor (float sampleRate) noexcept { return sampleRate * (1.0f / 2048.0f); }

// Bin index of a frequency, truncated toward zero (what the scans and sums start from).
// Limited to 0 .. spectrumSize before the conversion, so that no rate or frequency (NaN, a
// zero bin width) can make it undefined; every caller clamps to a narrower range anyway.
inline int truncatedBin (float hz, float binHz) noexcept
{
    const float bin = hz / binHz;
    if (! (bin >= 0.0f))
        return 0;
    return bin < static_cast<float> (spectrumSize) ? static_cast<int> (bin) : spectrumSize;
}
