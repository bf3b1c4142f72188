#pragma once

#include "ControlChunk.h"
#include "SlotDsp.h"
#include "SlotSettings.h"

#include <array>

namespace kivo
{
// The four slots on the audio thread, chunk by chunk of the stream's 32-sample grid. At a
// chunk's start each slot takes the chunk's settings, and each active slot's cut plans its
// gain ramp from what the detectors measured over the chunk before. The chunk's samples then
// go through, in one piece or several: the broadband follower and the enabled slots' detectors
// measure the unprocessed samples for the next chunk, and the active slots' bells, in series
// with slot 0 first, apply the plan. So no sample's gain depends on where a block ends.
struct SlotEngine
{
    static constexpr int chunkSize = chunkSamples;
    static constexpr float unityTolerance = 0.002f; // a released cut this close to 1 is done

    std::array<SlotDsp, numSlots> slotDsp;
    float broadbandEnvelope = 0.0f;
    float broadbandAttackCoeff = 0.0f;
    float broadbandReleaseCoeff = 0.0f;

    // The chunk in progress: its settings, and what the detectors have measured of it so far.
    std::array<SlotSettings, numSlots> chunkSettings {};
    float bandPeaks[numSlots] {};
    float broadbandPeak = 0.0f;
    bool atRest = true; // every slot off and every cut released: nothing runs

    // The broadband follower's times at `sampleRate` (the detectors attack as fast as it does);
    // everything else stays as a new engine's.
    void prepare (float sampleRate) noexcept;

    // At a chunk's start (or where a stream resumes inside one): decides settings.active for
    // each slot; an enabled slot that was off starts afresh at its target centre, and its
    // detector and cut take the chunk's band, times and Q; then each active cut plans the
    // chunk. `settings` becomes the chunk's.
    void beginChunk (const std::array<SlotSettings, numSlots>& settings, float sampleRate) noexcept;

    // Samples firstIndex .. firstIndex + n - 1 of the chunk in place; right is null for a mono
    // stream. At rest the audio passes untouched without any work.
    void process (float* left, float* right, int firstIndex, int n) noexcept;

private:
    void handleEnable (int slot, SlotSettings& settings, float sampleRate) noexcept;
    float targetGain (int slot, const SlotSettings& settings, float fullDb) const noexcept;
};
} // namespace kivo
