/*
 * Mixes a block to mono into the ring, then publishes the new position.
 */
#include "SampleRing.h"

void writeRing (SampleRing& ring, std::atomic<uint32_t>& writePos, const float* left, const float* right,
                int numSamples) noexcept
{
    const uint32_t start = writePos.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float mono = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        // Only the index wraps, not the position: position 8200 lands in cell 8. The ring must
        // therefore hold sampleRingSize elements.
        ring[(start + static_cast<uint32_t> (i)) & sampleRingMask].store (mono, std::memory_order_relaxed);
    }
    // Samples before position: the analyzer loads the position with acquire.
    writePos.store (start + static_cast<uint32_t> (numSamples), std::memory_order_release);
}
