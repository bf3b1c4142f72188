#pragma once

#include "Biquad.h"

namespace kivo
{
// Level of one slot's band: a fourth-order band-pass (two high-pass sections at the
// low edge, two low-pass sections at the high edge) followed by a peak envelope.
struct BandDetector
{
    Biquad highPass1, highPass2;
    Biquad lowPass1, lowPass2;
    float envelope = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float designedLowHz = -1.0f; // -1: no valid design
    float designedHighHz = -1.0f;
    float bandwidthDb = 0.0f; // the band's expected share of the whole signal

    // Clears the filter histories and the envelope; the design stays.
    void reset() noexcept;

    // Forces the next design to start afresh.
    void invalidate() noexcept;

    // Designs for the band lowHz..highHz, but only when an edge moved by more than 1 %
    // since the last design, so that slow drifts and automation cost no transcendentals.
    void design (float lowHz, float highHz, float sampleRate, float attack) noexcept;

    // Filters n detection samples (1..32); returns the largest envelope value reached.
    float run (const float* samples, int n) noexcept;

    // False once a NaN, infinite or absurdly large input has reached the filter state or the
    // envelope (see isSaneState).
    bool hasSaneState() const noexcept;
};
} // namespace kivo
