#include "Median.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>

// Exact, without a selection over all values: counting passes, which compile to four
// comparisons per instruction, halve an interval known to hold the median until only a few
// values lie in it, and those few are selected from. On a fresh spectrum, selecting from all
// of a few hundred values mispredicts most of its branches and costs about twice as much.
namespace
{
using Batch = xsimd::batch<float>;
constexpr int lanes = static_cast<int> (Batch::size);

int countAtMost (const float* values, int n, float limit) noexcept
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += values[i] <= limit ? 1 : 0;
    return count;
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
        const float middle = low + (high - low) * 0.5f;
        if (! (middle > low && middle < high))
            break; // no float left between them
        const int count = countAtMost (values, n, middle);
        if (count > rank)
        {
            high = middle;
            countHigh = count;
        }
        else
        {
            low = middle;
            countLow = count;
        }
    }

    int m = 0;
    for (int i = 0; i < n; ++i)
    {
        scratch[m] = values[i];
        m += values[i] > low && values[i] <= high ? 1 : 0;
    }
    float* nth = scratch + (rank - countLow);
    std::nth_element (scratch, nth, scratch + m);
    return *nth;
}
