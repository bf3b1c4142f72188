#pragma once

namespace kivo
{
// Energy of the smoothed spectrum between two frequencies (fa < fb): the sum, in double
// precision, of the bins' powers (10^(dB / 10) in single precision), from trunc(fa / binHz)
// (at least 1, at most 1022) up to, not including, trunc(fb / binHz) (at most 1023, at least
// one bin).
double binRangeEnergy (const float* spectrumDb, float binHz, float lowHz, float highHz) noexcept;

// The same as a level: 10 log10 (1e-12 + energy).
float binRangeLevelDb (const float* spectrumDb, float binHz, float lowHz, float highHz) noexcept;

// The bins the two functions above sum: [first, end).
void binRange (float binHz, float lowHz, float highHz, int& first, int& end) noexcept;
} // namespace kivo
