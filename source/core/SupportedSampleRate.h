#pragma once

namespace kivo
{
// The sample rates the plug-in processes. A host may set up processing with anything (zero,
// a negative or tiny rate, NaN, infinity): the audio then passes through untouched and the
// analyzer stays idle, since no filter or bin table can be designed from such a rate.
constexpr double minSampleRateHz = 8000.0;
constexpr double maxSampleRateHz = 768000.0;

// False for NaN too.
inline bool isSupportedSampleRate (double hz) noexcept { return hz >= minSampleRateHz && hz <= maxSampleRateHz; }
} // namespace kivo
