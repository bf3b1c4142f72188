#pragma once

#include <cstdint>
#include <cstring>

namespace kivo
{
// Four float lanes (GCC and Clang vector extension: SSE on x86, NEON on ARM). Lane-wise
// add, subtract and multiply round exactly like the scalar operations, so code that runs
// four slots side by side gives bit for bit what the slots give one by one.
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int32_t LaneMask __attribute__ ((vector_size (16)));

constexpr int laneCount = 4;

inline Lanes select (LaneMask mask, Lanes ifTrue, Lanes ifFalse) noexcept
{
    LaneMask t, f;
    std::memcpy (&t, &ifTrue, sizeof t);
    std::memcpy (&f, &ifFalse, sizeof f);
    const LaneMask r = (t & mask) | (f & ~mask);
    Lanes out;
    std::memcpy (&out, &r, sizeof out);
    return out;
}

inline Lanes absolute (Lanes x) noexcept
{
    LaneMask bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= LaneMask { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// { first, x[0], x[1], x[2] }: the lanes move up by one and `first` enters lane 0. Kept
// in registers; building it element by element goes through memory.
inline Lanes shiftIn (float first, Lanes x) noexcept
{
    const Lanes incoming = { first, first, first, first };
#if defined(__clang__)
    return __builtin_shufflevector (x, incoming, 4, 0, 1, 2);
#else
    return __builtin_shuffle (x, incoming, LaneMask { 4, 0, 1, 2 });
#endif
}
} // namespace kivo
