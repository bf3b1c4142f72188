#pragma once

#include "SlotDsp.h"
#include "SlotSettings.h"

#include <array>

namespace kivo
{
// The four slots on the audio thread. Once per block each slot's enable handling, right
// after its settings; then the block in chunks of at most 32 samples: the broadband
// follower and the enabled slots' detectors on the unprocessed chunk, each slot's gain
// computer and centre glide, and the active slots' bells in series, slot 0 first.
struct SlotEngine
{
    static constexpr int chunkSize = 32;            // control-rate work happens once per chunk
    static constexpr float unityTolerance = 0.002f; // a released cut this close to 1 is done

    std::array<SlotDsp, numSlots> slotDsp;
    float broadbandEnvelope = 0.0f;
    float broadbandAttackCoeff = 0.0f;
    float broadbandReleaseCoeff = 0.0f;

    // For `sampleRate`: the follower silent, every slot's detector and cut as new, and each
    // slot starting afresh at its next enabled block.
    void reset (float sampleRate) noexcept;

    // Decides settings.active; an enabled slot that was off starts afresh at its target
    // centre, and its detector and cut take the block's band, times and Q.
    void handleEnable (int slot, SlotSettings& settings, float sampleRate, float detectorAttack) noexcept;

    // The block in place; right is null for a mono block. At rest (every slot off, every cut
    // released) the audio passes untouched without any work, and the engine continues as a
    // fresh one would.
    void process (float* left, float* right, int numSamples, const std::array<SlotSettings, numSlots>& settings,
                  float sampleRate) noexcept;

private:
    void processChunk (float* left, float* right, int n, const std::array<SlotSettings, numSlots>& settings,
                       float sampleRate) noexcept;
};
} // namespace kivo
