#pragma once

#include <cstdint>

// Which FFT bins make up one of the editor's display bands.
struct DisplayBand
{
    int32_t firstBin = 1;
    int32_t endBin = 2;     // one past the last bin
    float centreBin = 1.0f; // fractional bin of the band's geometric centre
};

constexpr int numDisplayBands = 80;
