#pragma once

#include "SibilanceDetector.h"
#include "SlotTypes.h"

// The analyzer's per-slot memory of the resonance it tracks.
struct SlotTracker
{
    float smoothedProminenceDb = 0.0f;
    float smoothedQ = 5.0f;
    float smoothedHz = 0.0f; // 0: no peak tracked yet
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
