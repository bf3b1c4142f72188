#pragma once

#include "SibilanceDetector.h"
#include "core/SlotModel.h"

namespace kivo
{
// The analyzer's per-slot memory of the resonance it tracks.
struct SlotTracker
{
    float smoothedProminenceDb = 0.0f;
    float smoothedQ = 5.0f;
    float smoothedHz = 0.0f; // 0: no peak tracked yet
};

// What tracking reads of a band in one pass; slots that share a band share it.
struct BandMeasure
{
    int first = 0, last = 0; // the band's bins, at least three, inside 1 .. 1023
    int peak = 0;            // the strongest of them, the lowest among equals
    float medianDb = 0.0f;
};

// The bins of lowHz .. highHz that tracking reads, not yet measured.
BandMeasure bandBins (float binHz, float lowHz, float highHz) noexcept;

// Measures the band's peak and median in the spectrum. `scratch` holds 1024 floats.
void measureBins (BandMeasure& band, const float* spectrumDb, float* scratch) noexcept;

// Follows the strongest resonance of the smoothed input spectrum in lowHz .. highHz:
// its frequency (30 % of the way per pass on a log scale), its prominence above the
// band's median, and the Q, times and depth it calls for. `band` is lowHz .. highHz as
// bandBins and measureBins found it in the same spectrum.
TrackingProposal trackResonance (SlotTracker& tracker, const float* spectrumDb, float binHz, float lowHz, float highHz,
                                 const BandMeasure& band) noexcept;

// A full-auto slot holding the sibilance band: the detector's centroid, band and depth.
TrackingProposal proposeForSibilance (const SibilanceDetector& sibilance) noexcept;

// A full-auto slot without a target: its prominence fades by 15 % per pass. Returns it.
float fadeWithoutTarget (SlotTracker& tracker) noexcept;
} // namespace kivo
