#pragma once

namespace kivo
{
// The value of rank floor(n / 2) in ascending order of values[0 .. n - 1] (for an even n
// the upper of the two middle values), for n >= 1 finite values. `scratch` holds n floats.
float medianOf (const float* values, int n, float* scratch) noexcept;
} // namespace kivo
