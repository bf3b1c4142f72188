#pragma once

#include "core/SlotModel.h"

#include <cstdint>

namespace kivo
{
// What one slot reads at the start of each 32-sample chunk, before any of its audio.
struct SlotInputs
{
    float params[numSlotParams] {}; // indexed by SlotParam
    TrackingValues tracking;
    DeEssValues deEss;
};

// The settings a slot works with for one chunk.
struct SlotSettings
{
    bool enabled = false;
    bool active = false; // processed in this chunk; decided by the enable handling
    int32_t mode = modeManual;
    float lowHz = 0.0f;
    float highHz = 0.0f;
    float q = 0.0f;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float depthDb = 0.0f;
    float targetCentreHz = 0.0f;
};

// Turns a slot's parameters and analysis results into its settings for a chunk at
// `sampleRate`. Every value is limited to a safe range, so no input can make the
// filters unstable or NaN.
SlotSettings resolveSlotSettings (const SlotInputs& in, float sampleRate) noexcept;
} // namespace kivo
