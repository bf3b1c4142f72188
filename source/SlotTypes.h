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

// What the analyzer proposes for a slot in a frame pass: the first six fields of its
// published result, with the values a fresh instance publishes.
struct TrackingProposal
{
    float trackedHz = 0.0f; // 0 until the slot has tracked a resonance
    float prominenceDb = 0.0f;
    float proposedQ = 5.0f;
    float proposedAttackMs = 2.0f;
    float proposedReleaseMs = 60.0f;
    float proposedDepthDb = 0.0f;
};

// One slot's analysis result as plain values: what SlotTracking holds, field by field.
struct TrackingValues : TrackingProposal
{
    float fullAutoLowHz = 800.0f;
    float fullAutoHighHz = 1500.0f;
};

// Written by the analyzer once per frame pass, read by the audio thread once per block.
struct SlotTracking
{
    std::atomic<float> trackedHz { TrackingValues {}.trackedHz };
    std::atomic<float> prominenceDb { TrackingValues {}.prominenceDb };
    std::atomic<float> proposedQ { TrackingValues {}.proposedQ };
    std::atomic<float> proposedAttackMs { TrackingValues {}.proposedAttackMs };
    std::atomic<float> proposedReleaseMs { TrackingValues {}.proposedReleaseMs };
    std::atomic<float> proposedDepthDb { TrackingValues {}.proposedDepthDb };
    std::atomic<float> fullAutoLowHz { TrackingValues {}.fullAutoLowHz };
    std::atomic<float> fullAutoHighHz { TrackingValues {}.fullAutoHighHz };

    // Each field with one atomic load, in field order.
    TrackingValues load() const noexcept
    {
        return { { trackedHz.load(), prominenceDb.load(), proposedQ.load(), proposedAttackMs.load(),
                   proposedReleaseMs.load(), proposedDepthDb.load() },
                 fullAutoLowHz.load(),
                 fullAutoHighHz.load() };
    }

    // The proposal's six fields, in field order; the full-auto band keeps its values.
    void store (const TrackingProposal& proposal) noexcept
    {
        trackedHz.store (proposal.trackedHz);
        prominenceDb.store (proposal.prominenceDb);
        proposedQ.store (proposal.proposedQ);
        proposedAttackMs.store (proposal.proposedAttackMs);
        proposedReleaseMs.store (proposal.proposedReleaseMs);
        proposedDepthDb.store (proposal.proposedDepthDb);
    }

    // Back to what a fresh instance publishes.
    void reset() noexcept
    {
        const TrackingValues fresh;
        store (fresh);
        fullAutoLowHz.store (fresh.fullAutoLowHz);
        fullAutoHighHz.store (fresh.fullAutoHighHz);
    }
};

// The sibilance band as plain values: what DeEssBand holds.
struct DeEssValues
{
    float deEssLowHz = 4500.0f;
    float deEssHighHz = 9500.0f;
    float deEssDepthDb = 8.0f;
};

// The sibilance band the analyzer tracks, cut by slots in de-ess mode.
struct DeEssBand
{
    std::atomic<float> deEssLowHz { DeEssValues {}.deEssLowHz };
    std::atomic<float> deEssHighHz { DeEssValues {}.deEssHighHz };
    std::atomic<float> deEssDepthDb { DeEssValues {}.deEssDepthDb };

    DeEssValues load() const noexcept { return { deEssLowHz.load(), deEssHighHz.load(), deEssDepthDb.load() }; }

    // In field order.
    void store (const DeEssValues& values) noexcept
    {
        deEssLowHz.store (values.deEssLowHz);
        deEssHighHz.store (values.deEssHighHz);
        deEssDepthDb.store (values.deEssDepthDb);
    }

    void reset() noexcept { store ({}); }
};
