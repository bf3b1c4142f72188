#pragma once

#include "BellCut.h"

namespace kivo
{
// Runs the bells of up to four slots in series over one chunk of at most 32 samples.
// Each lane computes exactly what BellCut::process computes, so the result is bit for bit
// that of calling process slot after slot. The lanes work as a wavefront (slot k on
// sample i - k), which turns four recursions waiting on each other into one SIMD step.
constexpr int bellChainLanes = 4;

// cuts[k] null: slot k is skipped (its lane passes the audio on untouched).
void processBellChain (BellCut* const cuts[bellChainLanes], const float targetGains[bellChainLanes], float* channel0,
                       float* channel1, int n, float sampleRate) noexcept;
} // namespace kivo
