#pragma once

#include "BellCut.h"

namespace kivo
{
// Runs the bells of up to four slots in series over a chunk, or part of one. Each lane
// computes exactly what BellCut::planChunk and BellCut::process compute, so the result is bit
// for bit that of calling them slot after slot. The lanes work as a wavefront (slot k on
// sample i - k), which turns four recursions waiting on each other into one SIMD step.
constexpr int bellChainLanes = 4;

// cuts[k] null: slot k is skipped (its lane passes the audio on untouched).
void planBellChain (BellCut* const cuts[bellChainLanes], const float targetGains[bellChainLanes],
                    float sampleRate) noexcept;

// Samples firstIndex .. firstIndex + n - 1 of the planned chunk, in place.
void processBellChain (BellCut* const cuts[bellChainLanes], float* channel0, float* channel1, int firstIndex,
                       int n) noexcept;
} // namespace kivo
