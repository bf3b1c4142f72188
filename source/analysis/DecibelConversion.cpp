#include "DecibelConversion.h"

#include <xsimd/xsimd.hpp>

namespace kivo
{
namespace
{
using Batch = xsimd::batch<float>;
constexpr int lanes = static_cast<int> (Batch::size);

// Applies `f` to n values, a batch at a time; the last, partial batch goes through a padded
// copy, so that every value is computed by the same instructions.
template <typename Function>
void forEachBatch (const float* in, float* out, int n, Function f) noexcept
{
    int k = 0;
    for (; k + lanes <= n; k += lanes)
        f (Batch::load_unaligned (in + k)).store_unaligned (out + k);
    if (k == n)
        return;
    alignas (64) float padded[lanes] {};
    for (int i = k; i < n; ++i)
        padded[i - k] = in[i];
    f (Batch::load_aligned (padded)).store_aligned (padded);
    for (int i = k; i < n; ++i)
        out[i] = padded[i - k];
}
} // namespace

void levelsDbOf (const float* magnitudes, float* levelsDb, int n) noexcept
{
    // 20 log10 x as 20 log10(2) log2 x: xsimd's log2 is a fifth cheaper than its log10.
    constexpr float decibelsPerOctave = 6.0205999f;
    forEachBatch (magnitudes, levelsDb, n,
                  [] (Batch m)
                  { return Batch (decibelsPerOctave) * xsimd::log2 (m * Batch (1.0f / 512.0f) + Batch (1.0e-9f)); });
}

void powersOf (const float* levelsDb, float* powers, int n) noexcept
{
    forEachBatch (levelsDb, powers, n, [] (Batch db) { return xsimd::exp10 (db * Batch (0.1f)); });
}
} // namespace kivo
