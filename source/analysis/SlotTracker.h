#pragma once

#include "SibilanceDetector.h"

// The analyzer's per-slot memory of the resonance it tracks.
struct SlotTracker
{
    float smoothedProminenceDb = 0.0f;
    float smoothedQ = 5.0f;
    float smoothedHz = 0.0f; // 0: no peak tracked yet
};

// What a pass proposes for a slot (the fields of its published tracking record).
struct TrackingProposal
{
    float trackedHz = 0.0f;
    float prominenceDb = 0.0f;
    float proposedQ = 0.0f;
    float proposedAttackMs = 0.0f;
    float proposedReleaseMs = 0.0f;
    float proposedDepthDb = 0.0f;
};

// Follows the strongest resonance of the smoothed input spectrum in lowHz .. highHz:
// its frequency (30 % of the way per pass on a log scale), its prominence above the
// band's median, and the Q, times and depth it calls for. `scratch` holds 1024 floats.
TrackingProposal trackResonance (SlotTracker& tracker, const float* spectrumDb, float binHz, float lowHz, float highHz,
                                 float* scratch) noexcept;

// A full-auto slot holding the sibilance band: the detector's centroid, band and depth.
TrackingProposal proposeForSibilance (const SibilanceDetector& sibilance) noexcept;

// A full-auto slot without a target: its prominence fades by 15 % per pass. Returns it.
float fadeWithoutTarget (SlotTracker& tracker) noexcept;
