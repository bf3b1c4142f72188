#pragma once

#include "SpectrumLayout.h"

#include <cstdint>

namespace kivo
{
// Exact medians of a window that slides up a row of values, as the peak scan needs for every
// local maximum. The values are ranked once (a radix sort); the window is then a set of ranks,
// so its median is a select among at most 16 words instead of a selection over a few hundred
// values, and moving the window costs one bit per value that enters or leaves it.
class WindowMedians
{
public:
    static constexpr int capacity = spectrumSize;

    // Ranks values[0 .. n - 1] (n <= capacity, finite) and empties the window.
    void rank (const float* values, int n) noexcept;

    // Makes the window values[from .. to]; neither end may move down between two calls
    // after `rank`.
    void slideTo (int from, int to) noexcept;

    // The window's value of rank floor(count / 2) in ascending order (for an even count the
    // upper of the two middle values); the window must not be empty.
    float median() const noexcept;

private:
    static constexpr int words = capacity / 64;

    void add (int index) noexcept;
    void remove (int index) noexcept;

    float sortedValues[capacity] {};
    int16_t rankOf[capacity] {};
    uint64_t members[words] {};
    int membersPerWord[words] {};
    int windowFrom = 0, windowTo = -1, count = 0;

    // The radix sort's two buffers: a value's ordered key above its index.
    uint64_t items[capacity] {}, sortedItems[capacity] {};
};
} // namespace kivo
