#pragma once

// Values that cross threads between the audio path, the analyzer and the editor.
// Every field is its own atomic: readers may see fields of two successive updates,
// which each consumer tolerates, and nobody ever waits for a lock.

#include <atomic>
#include <cstdint>

constexpr int numSlots = 4;
constexpr int numSlotParams = 10;

// Index of a slot parameter; also the order in which each slot's parameters are created.
enum SlotParam : int
{
    slotOn = 0,
    slotAttack,
    slotRelease,
    slotDepth,
    slotQ,
    slotLowCut,
    slotHiCut,
    slotAuto,
    slotDeEss,
    slotFullAuto
};

// Full auto wins over de-ess, de-ess over auto.
enum SlotMode : int32_t
{
    modeManual = 0,
    modeAuto = 1,
    modeDeEss = 2,
    modeFullAuto = 3
};

// Published by the audio thread once per block, read by the editor.
struct SlotStatus
{
    std::atomic<float> lowHz { 100.0f };
    std::atomic<float> highHz { 300.0f };
    std::atomic<float> centreHz { 170.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> attackMs { 2.0f };
    std::atomic<float> releaseMs { 80.0f };
    std::atomic<float> depthDb { 6.0f };
    std::atomic<float> q { 5.0f };
    std::atomic<bool> enabled { false };
    std::atomic<int32_t> mode { modeManual };
};

// Written by the analyzer once per frame pass, read by the audio thread once per block.
struct SlotTracking
{
    std::atomic<float> trackedHz { 0.0f };
    std::atomic<float> prominenceDb { 0.0f };
    std::atomic<float> proposedQ { 5.0f };
    std::atomic<float> proposedAttackMs { 2.0f };
    std::atomic<float> proposedReleaseMs { 60.0f };
    std::atomic<float> proposedDepthDb { 0.0f };
    std::atomic<float> fullAutoLowHz { 800.0f };
    std::atomic<float> fullAutoHighHz { 1500.0f };

    // Back to what a fresh instance publishes.
    void reset() noexcept
    {
        const SlotTracking fresh;
        trackedHz.store (fresh.trackedHz.load());
        prominenceDb.store (fresh.prominenceDb.load());
        proposedQ.store (fresh.proposedQ.load());
        proposedAttackMs.store (fresh.proposedAttackMs.load());
        proposedReleaseMs.store (fresh.proposedReleaseMs.load());
        proposedDepthDb.store (fresh.proposedDepthDb.load());
        fullAutoLowHz.store (fresh.fullAutoLowHz.load());
        fullAutoHighHz.store (fresh.fullAutoHighHz.load());
    }
};

// The sibilance band the analyzer tracks, cut by slots in de-ess mode.
struct DeEssBand
{
    std::atomic<float> deEssLowHz { 4500.0f };
    std::atomic<float> deEssHighHz { 9500.0f };
    std::atomic<float> deEssDepthDb { 8.0f };

    // Back to what a fresh instance publishes.
    void reset() noexcept
    {
        const DeEssBand fresh;
        deEssLowHz.store (fresh.deEssLowHz.load());
        deEssHighHz.store (fresh.deEssHighHz.load());
        deEssDepthDb.store (fresh.deEssDepthDb.load());
    }
};
