#pragma once

// The analyzer's FFT: 2048 points, so bin k stands for k * binHz with binHz = rate / 2048,
// and bins 1 .. 1023 carry the spectrum (bin 0 is never used).
constexpr int fftPoints = 2048;
constexpr int spectrumSize = fftPoints / 2;
constexpr int lastBin = spectrumSize - 1;
constexpr float silentSpectrumDb = -100.0f;

inline float binHzFor (float sampleRate) noexcept { return sampleRate * (1.0f / 2048.0f); }

// Bin index of a frequency, truncated toward zero (what the scans and sums start from).
inline int truncatedBin (float hz, float binHz) noexcept { return static_cast<int> (hz / binHz); }
