#pragma once

#include <cstdint>

namespace kivo
{
// Smoothing of the analyzer's spectra, per frame pass: a bin rises 55 % and falls 18 % of
// the way to its new level, so the display rises quickly and falls slowly.
// magnitudes: |X_k| of the 2048-point Hann-windowed frame; spectrumDb: 1024 smoothed levels.
// A full-scale sine centred on a bin reads 0 dB. A bin that is not a finite number (a NaN
// sample upstream) starts again from silence instead of staying NaN for good.
void smoothSpectrum (const float* magnitudes, float* spectrumDb) noexcept;

// The frame's levels as they are, unsmoothed: a display that starts to follow again.
void setSpectrum (const float* magnitudes, float* spectrumDb) noexcept;

// One decay step while no audio arrives: every bin falls 0.8 dB, down to -100 dB (a bin
// below it comes up to it). Returns whether a bin is still above the floor.
bool decaySpectrum (float* spectrumDb) noexcept;

// `steps` decay steps, stopping once every bin is at the floor.
void decaySpectrum (float* spectrumDb, uint32_t steps) noexcept;
} // namespace kivo
