#include "PeakCandidates.h"

#include "Median.h"
#include "ProposalRules.h"
#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

namespace
{
// Whether at least `minimumCount` of s[from .. to] lie at least `prominenceDb` below `v`.
// Counted in blocks that compile to four comparisons per instruction; most peaks fail, and
// the count stops once too many values have failed for the rest to make up for them.
bool enoughPass (const float* s, int from, int to, float v, float prominenceDb, int minimumCount) noexcept
{
    constexpr int block = 32; // a fixed count, so that the loop compiles without a scalar part
    const int allowedToFail = to - from + 1 - minimumCount;
    int passing = 0, start = from;
    for (; start + block - 1 <= to; start += block)
    {
        int passingHere = 0;
        for (int i = 0; i < block; ++i)
            passingHere += v - s[start + i] >= prominenceDb ? 1 : 0;
        passing += passingHere;
        if (start + block - from - passing > allowedToFail)
            return false;
    }
    for (int i = start; i <= to; ++i)
        passing += v - s[i] >= prominenceDb ? 1 : 0;
    return passing >= minimumCount;
}
} // namespace

void scanPeaks (const float* s, float binHz, float* scratch, PeakCandidateList& candidates) noexcept
{
    constexpr float quietestPeakDb = -65.0f;
    constexpr float neighbourhoodRatio = 1.6f;
    constexpr float minimumProminenceDb = 4.0f;

    int lo = truncatedBin (60.0f, binHz);
    lo = lo < 3 ? 2 : std::min (lo, lastBin - 3);
    const int e = truncatedBin (16000.0f, binHz);
    const int hi = e < lo + 2 ? lo + 2 : std::min (e, lastBin - 2);

    // The local maxima first, listed without a branch per bin: on a noisy spectrum a branch
    // would guess wrong at every other bin.
    int16_t maxima[spectrumSize];
    int numMaxima = 0;
    for (int k = lo; k <= hi; ++k)
    {
        const float v = s[k];
        maxima[numMaxima] = static_cast<int16_t> (k);
        numMaxima += (v >= quietestPeakDb) & (v > s[k - 1]) & (v > s[k - 2]) & (v >= s[k + 1]) & (v >= s[k + 2]);
    }

    for (int m = 0; m < numMaxima; ++m)
    {
        const int k = maxima[m];
        const float v = s[k];

        const int from = std::max (lo, static_cast<int> (static_cast<float> (k) / neighbourhoodRatio));
        const int to = std::min (hi, static_cast<int> (static_cast<float> (k) * neighbourhoodRatio));
        const int n = to - from + 1;

        // Most local maxima of a noisy spectrum would be dropped: below 4 dB, or (with the
        // list full) not above the twelfth candidate. Both tests hold for the median exactly
        // when they hold for more than n / 2 of the values, since v - x falls as x rises;
        // counting is far cheaper than selecting the median, which only survivors need.
        float needed = minimumProminenceDb;
        if (candidates.count == PeakCandidateList::capacity)
        {
            // Strictly above the twelfth: at least the next float up from it.
            const float weakest = candidates.items[PeakCandidateList::capacity - 1].peakProminenceDb;
            needed = std::max (needed, std::nextafter (weakest, std::numeric_limits<float>::infinity()));
        }
        if (! enoughPass (s, from, to, v, needed, n / 2 + 1))
            continue;

        const float prominence = v - medianOf (s + from, n, scratch);

        const float position = static_cast<float> (k) + parabolicOffset (s[k - 1], v, s[k + 1]);
        candidates.insert (position * binHz, prominence);
    }
}
