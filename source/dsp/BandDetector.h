#pragma once

#include "Biquad.h"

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
    float bandwidthDb = 0.0f;

    // Clears the filter histories and the envelope; the design stays.
    void reset() noexcept;

    // Forces the next design to start afresh.
    void invalidate() noexcept;
};
