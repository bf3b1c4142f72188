#pragma once

#include "BandDetector.h"

namespace kivo
{
// Runs up to four band detectors over the same detection samples in lockstep. Each lane
// computes exactly what BandDetector::run computes; side by side, the four independent
// recursions overlap instead of waiting on one another, and the lanes map onto SIMD.
constexpr int detectorBankLanes = 4;

// detectors[k] may be null for an unused lane; peaks[k] receives lane k's chunk peak. The
// broadband follower of the same samples (exactly as runEnvelope would run it) goes along
// in the same pass, so that its recursion overlaps theirs too; its peak is returned.
float runDetectorBankWithBroadband (BandDetector* const detectors[detectorBankLanes], const float* samples, int n,
                                    float peaks[detectorBankLanes], float& broadbandEnvelope, float broadbandAttack,
                                    float broadbandRelease) noexcept;
} // namespace kivo
