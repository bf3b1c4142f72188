#include "PeakCandidates.h"

#include "ProposalRules.h"
#include "SpectrumLayout.h"
#include "WindowMedians.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cstdint>

namespace kivo
{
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
bool isLocalMaximum (const float* s, int k, float quietestDb) noexcept
{
    const float v = s[k];
    return (v >= quietestDb) & (v > s[k - 1]) & (v > s[k - 2]) & (v >= s[k + 1]) & (v >= s[k + 2]);
}

// The bins lo .. hi that are at least quietestDb and above the two bins on either side (an
// equal right neighbour allowed), in ascending order. Four bins per comparison, listed without
// a branch per bin: on a noisy spectrum a branch would guess wrong at every other bin.
int listLocalMaxima (const float* s, int lo, int hi, float quietestDb, int16_t* maxima) noexcept
{
    using Batch = xsimd::batch<float>;
    constexpr int lanes = static_cast<int> (Batch::size);
    const Batch quietest (quietestDb);
    int count = 0, k = lo;
    for (; k + lanes - 1 <= hi; k += lanes)
    {
        const auto v = Batch::load_unaligned (s + k);
        const auto isMaximum = (v >= quietest) & (v > Batch::load_unaligned (s + k - 1)) &
                               (v > Batch::load_unaligned (s + k - 2)) & (v >= Batch::load_unaligned (s + k + 1)) &
                               (v >= Batch::load_unaligned (s + k + 2));
        alignas (16) bool lanesSet[lanes];
        isMaximum.store_aligned (lanesSet);
        for (int j = 0; j < lanes; ++j)
        {
            maxima[count] = static_cast<int16_t> (k + j);
            count += lanesSet[j] ? 1 : 0;
        }
    }
    for (; k <= hi; ++k)
    {
        maxima[count] = static_cast<int16_t> (k);
        count += isLocalMaximum (s, k, quietestDb) ? 1 : 0;
    }
    return count;
}
} // namespace

void scanPeaks (const float* s, float binHz, WindowMedians& medians, PeakCandidateList& candidates) noexcept
{
    constexpr float quietestPeakDb = -65.0f;
    constexpr float neighbourhoodRatio = 1.6f;
    constexpr float minimumProminenceDb = 4.0f;

    int lo = truncatedBin (60.0f, binHz);
    lo = lo < 3 ? 2 : std::min (lo, lastBin - 3);
    const int e = truncatedBin (16000.0f, binHz);
    const int hi = e < lo + 2 ? lo + 2 : std::min (e, lastBin - 2);

    int16_t maxima[spectrumSize];
    const int numMaxima = listLocalMaxima (s, lo, hi, quietestPeakDb, maxima);
    if (numMaxima == 0)
        return;

    medians.rank (s + lo, hi - lo + 1);
    for (int m = 0; m < numMaxima; ++m)
    {
        const int k = maxima[m];
        const float v = s[k];

        // Both ends of the neighbourhood only rise with k, as the window requires.
        const int from = std::max (lo, static_cast<int> (static_cast<float> (k) / neighbourhoodRatio));
        const int to = std::min (hi, static_cast<int> (static_cast<float> (k) * neighbourhoodRatio));
        medians.slideTo (from - lo, to - lo);

        // A full list keeps only what is strictly above its twelfth: `insert` drops the rest.
        const float prominence = v - medians.median();
        if (! (prominence >= minimumProminenceDb))
            continue;

        const float position = static_cast<float> (k) + parabolicOffset (s[k - 1], v, s[k + 1]);
        candidates.insert (position * binHz, prominence);
    }
}
} // namespace kivo
