#pragma once

#include <algorithm>

// The value of rank floor(n / 2) in ascending order of values[0 .. n - 1] (for an even n
// the upper of the two middle values). Works on a copy in `scratch` (n floats).
inline float medianOf (const float* values, int n, float* scratch) noexcept
{
    std::copy (values, values + n, scratch);
    float* middle = scratch + n / 2;
    std::nth_element (scratch, middle, scratch + n);
    return *middle;
}
