#pragma once

#include <cstdint>

namespace kivo
{
// Which FFT bins make up one of the editor's display bands.
struct DisplayBand
{
    int32_t firstBin = 1;
    int32_t endBin = 2;     // one past the last bin
    float centreBin = 1.0f; // fractional bin of the band's geometric centre
};

// 80 bands divide 20 Hz .. 20 kHz into equal steps on a logarithmic axis.
constexpr int numDisplayBands = 80;

// Fills bands[0 .. 79] for the sample rate.
void buildDisplayBands (float sampleRate, DisplayBand* bands) noexcept;

// A band of two or more bins shows its loudest bin (at least -120 dB); a narrower one the
// level interpolated at its centre.
float displayBandLevelDb (const DisplayBand& band, const float* spectrumDb) noexcept;

// levelsDb[k] for all 80 bands.
void computeDisplayBandLevels (const DisplayBand* bands, const float* spectrumDb, float* levelsDb) noexcept;
} // namespace kivo
