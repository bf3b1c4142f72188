#include "FrameHistory.h"

#include <algorithm>

void FrameHistory::clear() noexcept
{
    samples.fill (0.0f);
    next = 0;
}

void FrameHistory::push (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        samples[next] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        next = (next + 1) & mask;
    }
}

void FrameHistory::copyFrame (float* destination) const noexcept
{
    const auto oldest = samples.begin() + next;
    std::copy (oldest, samples.end(), destination);
    std::copy (samples.begin(), oldest, destination + (samples.end() - oldest));
}
