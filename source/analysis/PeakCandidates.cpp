#include "PeakCandidates.h"

#include "Median.h"
#include "SpectrumLayout.h"
#include "TrackingRules.h"

#include <algorithm>

void PeakCandidateList::insert (float peakHz, float prominenceDb) noexcept
{
    int position = 0;
    while (position < count && items[position].peakProminenceDb >= prominenceDb)
        ++position;
    if (position >= capacity)
        return;

    const int last = std::min (count, capacity - 1);
    for (int i = last; i > position; --i)
        items[i] = items[i - 1];
    items[position] = { peakHz, prominenceDb, false };
    count = std::min (count + 1, capacity);
}

void scanPeaks (const float* s, float binHz, float* scratch, PeakCandidateList& candidates) noexcept
{
    constexpr float quietestPeakDb = -65.0f;
    constexpr float neighbourhoodRatio = 1.6f;
    constexpr float minimumProminenceDb = 4.0f;

    int lo = truncatedBin (60.0f, binHz);
    lo = lo < 3 ? 2 : std::min (lo, lastBin - 3);
    const int e = truncatedBin (16000.0f, binHz);
    const int hi = e < lo + 2 ? lo + 2 : std::min (e, lastBin - 2);

    for (int k = lo; k <= hi; ++k)
    {
        const float v = s[k];
        if (! (v >= quietestPeakDb && v > s[k - 1] && v > s[k - 2] && v >= s[k + 1] && v >= s[k + 2]))
            continue;

        const int from = std::max (lo, static_cast<int> (static_cast<float> (k) / neighbourhoodRatio));
        const int to = std::min (hi, static_cast<int> (static_cast<float> (k) * neighbourhoodRatio));
        const float prominence = v - medianOf (s + from, to - from + 1, scratch);
        if (prominence < minimumProminenceDb)
            continue;

        const float position = static_cast<float> (k) + parabolicOffset (s[k - 1], v, s[k + 1]);
        candidates.insert (position * binHz, prominence);
    }
}
