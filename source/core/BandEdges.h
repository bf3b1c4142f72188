#pragma once

#include "core/Levels.h"

namespace kivo
{
// The edges of a slot's band as the Low Cut and Hi Cut give them: the low edge within
// 40 Hz .. 17 kHz, the high edge at least 1.15 times above it and at most 20 kHz, so that
// a band is never reversed or narrower than 1.15 : 1 (a Hi Cut below the Low Cut is raised).
struct BandEdges
{
    float lowHz = 0.0f;
    float highHz = 0.0f;
};

constexpr float lowestEdgeHz = 40.0f;
constexpr float highestLowEdgeHz = 17000.0f;
constexpr float highestEdgeHz = 20000.0f;
constexpr float minimumBandRatio = 1.15f;

inline BandEdges bandEdgesFor (float lowCutHz, float hiCutHz) noexcept
{
    const float lowHz = clampOrLow (lowCutHz, lowestEdgeHz, highestLowEdgeHz);
    return { lowHz, clampOrLow (hiCutHz, minimumBandRatio * lowHz, highestEdgeHz) };
}
} // namespace kivo
