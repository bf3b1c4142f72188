/*
 * Keeps the newest samples in a ring whose index `next` marks both the place to write and the
 * oldest sample, so a frame is read out in time order as two stretches split there.
 */
#include "FrameHistory.h"

#include <algorithm>

namespace kivo
{
void FrameHistory::clear() noexcept
{
    samples.fill (0.0f);
    next = 0;
}

void FrameHistory::push (const float* left, const float* right, int numSamples) noexcept
{
    // In runs up to the ring's end, which compile to four samples per instruction.
    for (int done = 0; done < numSamples;)
    {
        // With next = 2000 and 100 samples to add, the first run takes 48, next wraps to 0 and the
        // second run takes 52.
        const int run = std::min (numSamples - done, static_cast<int> (samples.size() - next));
        float* out = samples.data() + next;
        const float* l = left + done;
        if (right != nullptr)
        {
            const float* r = right + done;
            for (int i = 0; i < run; ++i)
                out[i] = (l[i] + r[i]) * 0.5f;
        }
        else
        {
            std::copy (l, l + run, out);
        }
        next = (next + static_cast<uint32_t> (run)) & mask;
        done += run;
    }
}

void FrameHistory::copyFrame (float* destination) const noexcept
{
    const auto oldest = samples.begin() + next;
    std::copy (oldest, samples.end(), destination);
    std::copy (samples.begin(), oldest, destination + (samples.end() - oldest));
}
} // namespace kivo
