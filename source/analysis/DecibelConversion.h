#pragma once

namespace kivo
{
// Whole spectra between magnitudes, levels and powers at once, four bins per instruction
// (xsimd's log2 and exp10, within about 2 ulp of the exact values). The instruction set is
// the build's baseline (SSE2 on x86-64), never chosen at run time: every machine computes the
// same bits.

// levelsDb[k] = 20 log10 (magnitudes[k] / 512 + 1e-9) for k < n: a full-scale sine through the
// Hann window reads 0 dB, silence -180 dB.
void levelsDbOf (const float* magnitudes, float* levelsDb, int n) noexcept;

// powers[k] = 10^(levelsDb[k] / 10) for k < n.
void powersOf (const float* levelsDb, float* powers, int n) noexcept;
} // namespace kivo
