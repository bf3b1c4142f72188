#pragma once

// The analyzer's per-slot memory of the resonance it tracks.
struct SlotTracker
{
    float smoothedProminenceDb = 0.0f;
    float smoothedQ = 5.0f;
    float smoothedHz = 0.0f; // 0: no peak tracked yet
};
