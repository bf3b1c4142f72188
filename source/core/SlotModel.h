#pragma once

// The slot model every layer shares: the slots, their parameters and modes, and what the
// analysis proposes for them.

#include <cstdint>

namespace kivo
{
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
} // namespace kivo
