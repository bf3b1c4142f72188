#include "Median.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>

namespace kivo
{
// Exact, without a selection over all values: counting passes, which compile to four
// comparisons per instruction, narrow an interval known to hold the median to a quarter at a
// time until only a few values lie in it, and those few are selected from. On a fresh
// spectrum, selecting from all of a few hundred values mispredicts most of its branches and
// costs about twice as much.
namespace
{
using Batch = xsimd::batch<float>;
constexpr int lanes = static_cast<int> (Batch::size);

// Counts as float lanes (exact up to 2^24): the three counts of a group of four values cost
// three comparisons and three masked adds.
int countAtMost (const float* values, int n, float limit) noexcept
{
    const Batch limits (limit), one (1.0f), zero (0.0f);
    Batch counts (0.0f);
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        counts += xsimd::select (Batch::load_unaligned (values + i) <= limits, one, zero);
    int count = static_cast<int> (xsimd::hadd (counts));
    for (; i < n; ++i)
        count += values[i] <= limit ? 1 : 0;
    return count;
}

void countAtMost (const float* values, int n, const float (&limits)[3], int (&counts)[3]) noexcept
{
    const Batch l0 (limits[0]), l1 (limits[1]), l2 (limits[2]), one (1.0f), zero (0.0f);
    Batch c0 (0.0f), c1 (0.0f), c2 (0.0f);
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto v = Batch::load_unaligned (values + i);
        c0 += xsimd::select (v <= l0, one, zero);
        c1 += xsimd::select (v <= l1, one, zero);
        c2 += xsimd::select (v <= l2, one, zero);
    }
    counts[0] = static_cast<int> (xsimd::hadd (c0));
    counts[1] = static_cast<int> (xsimd::hadd (c1));
    counts[2] = static_cast<int> (xsimd::hadd (c2));
    for (; i < n; ++i)
    {
        counts[0] += values[i] <= limits[0] ? 1 : 0;
        counts[1] += values[i] <= limits[1] ? 1 : 0;
        counts[2] += values[i] <= limits[2] ? 1 : 0;
    }
}

void rangeOf (const float* values, int n, float& low, float& high) noexcept
{
    low = high = values[0];
    int i = 0;
    if (n >= lanes)
    {
        auto lows = Batch::load_unaligned (values), highs = lows;
        for (i = lanes; i + lanes <= n; i += lanes)
        {
            const auto v = Batch::load_unaligned (values + i);
            lows = xsimd::min (lows, v);
            highs = xsimd::max (highs, v);
        }
        alignas (64) float lowLanes[lanes], highLanes[lanes];
        lows.store_aligned (lowLanes);
        highs.store_aligned (highLanes);
        low = *std::min_element (lowLanes, lowLanes + lanes);
        high = *std::max_element (highLanes, highLanes + lanes);
    }
    for (; i < n; ++i)
    {
        low = std::min (low, values[i]);
        high = std::max (high, values[i]);
    }
}
} // namespace

float medianOf (const float* values, int n, float* scratch) noexcept
{
    const int rank = n / 2;
    float low = 0.0f, high = 0.0f;
    rangeOf (values, n, low, high);
    // The median lies in (low, high]: countLow values are at most low, countHigh at most high.
    int countLow = countAtMost (values, n, low);
    if (countLow > rank)
        return low;
    int countHigh = n;

    constexpr int fewEnough = 16;
    while (countHigh - countLow > fewEnough)
    {
        // Three limits a quarter apart: each pass leaves a quarter of the interval.
        const float step = (high - low) * 0.25f;
        const float limits[3] { low + step, low + 2.0f * step, low + 3.0f * step };
        if (! (low < limits[0] && limits[0] < limits[1] && limits[1] < limits[2] && limits[2] < high))
            break; // hardly a float left between them
        int counts[3] {};
        countAtMost (values, n, limits, counts);
        int t = 0;
        while (t < 3 && counts[t] <= rank)
            ++t;
        if (t > 0)
        {
            low = limits[t - 1];
            countLow = counts[t - 1];
        }
        if (t < 3)
        {
            high = limits[t];
            countHigh = counts[t];
        }
    }

    // Most groups of four hold none of the few values left: they are passed over whole.
    const Batch lows (low), highs (high);
    int m = 0, i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const auto v = Batch::load_unaligned (values + i);
        if (! xsimd::any ((v > lows) & (v <= highs)))
            continue;
        for (int j = i; j < i + lanes; ++j)
        {
            scratch[m] = values[j];
            m += values[j] > low && values[j] <= high ? 1 : 0;
        }
    }
    for (; i < n; ++i)
    {
        scratch[m] = values[i];
        m += values[i] > low && values[i] <= high ? 1 : 0;
    }
    float* nth = scratch + (rank - countLow);
    std::nth_element (scratch, nth, scratch + m);
    return *nth;
}
} // namespace kivo
