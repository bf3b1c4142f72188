#pragma once

#include <algorithm>
#include <cmath>

namespace kivo
{
// Small shared rules of the audio path.

// Level in dB of a linear amplitude; the offset keeps silence finite (about -180 dB).
inline float levelDb (float amplitude) noexcept { return 20.0f * std::log10 (amplitude + 1.0e-9f); }

// Coefficient of a one-pole smoother with time constant `timeMs` at `sampleRate`.
inline float onePoleCoeff (float timeMs, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (timeMs * sampleRate * 0.001f));
}

// Clamps to [low, high]; a NaN maps to `low`, so that a value from outside (automation,
// a saved state, the analyzer) can never turn into NaN coefficients.
inline float clampOrLow (float x, float low, float high) noexcept { return ! (x >= low) ? low : std::min (x, high); }

// Whether a filter or envelope state can come from audio: finite and below 1e15. Larger
// values come only from glitches upstream (samples near the float limit), and the next
// sample's products would overflow to infinity; a NaN is never sane.
inline bool isSaneState (float value) noexcept { return std::fabs (value) < 1.0e15f; }

constexpr float twoPi = 6.2831855f;
} // namespace kivo
