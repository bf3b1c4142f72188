#pragma once

// What the audio path, the analysis and the editor share: the slots' parameters and modes,
// the status the editor shows (every field its own atomic: the editor may see fields of two
// successive blocks, and nobody ever waits for a lock), and the analysis' results.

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

// What the analysis proposes for a slot in a frame pass, with the values a new instance starts
// from.
struct TrackingProposal
{
    float trackedHz = 0.0f; // 0 until the slot has tracked a resonance
    float prominenceDb = 0.0f;
    float proposedQ = 5.0f;
    float proposedAttackMs = 2.0f;
    float proposedReleaseMs = 60.0f;
    float proposedDepthDb = 0.0f;
};

// One slot's analysis result: the proposal and the band full auto chose for it.
struct TrackingValues : TrackingProposal
{
    float fullAutoLowHz = 800.0f;
    float fullAutoHighHz = 1500.0f;
};

// The sibilance band the analysis tracks, cut by slots in de-ess mode.
struct DeEssValues
{
    float deEssLowHz = 4500.0f;
    float deEssHighHz = 9500.0f;
    float deEssDepthDb = 8.0f;
};
