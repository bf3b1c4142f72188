#pragma once

namespace kivo
{
class WindowMedians;

// The most prominent peaks of the spectrum between 60 Hz and 16 kHz, for full auto.
struct PeakCandidate
{
    float peakHz = 0.0f;
    float peakProminenceDb = 0.0f;
    bool taken = false;
};

// At most twelve candidates, strongest first; among equals the one found first.
struct PeakCandidateList
{
    static constexpr int capacity = 12;
    PeakCandidate items[capacity];
    int count = 0;

    // Inserts behind every candidate at least as prominent; a full list drops its weakest.
    void insert (float peakHz, float prominenceDb) noexcept;
};

// Scans bins for local maxima of at least -65 dB that stand at least 4 dB above the
// median of the bins within a factor 1.6 around them.
void scanPeaks (const float* spectrumDb, float binHz, WindowMedians& medians, PeakCandidateList& candidates) noexcept;
} // namespace kivo
