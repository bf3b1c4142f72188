#pragma once

#include <algorithm>
#include <cmath>

namespace kivo
{
// The rules that turn a measured peak into proposed settings, shared by slot tracking and
// full-auto assignment.

// Depth for a prominence: (x - 3) * 0.9 dB, none at 3 dB or less, at most 16 dB.
inline float depthForProminence (float prominenceDb) noexcept
{
    const float d = (prominenceDb - 3.0f) * 0.9f;
    return d < 0.0f ? 0.0f : std::min (d, 16.0f);
}

// Attack for a centre frequency: 3000 / c ms within 0.5 .. 30 ms (a few periods).
inline float attackForCentre (float centreHz) noexcept
{
    const float a = 3000.0f / centreHz;
    return a < 0.5f ? 0.5f : std::min (a, 30.0f);
}

// Release: ten times the attack within 30 .. 400 ms.
inline float releaseForAttack (float attackMs) noexcept
{
    const float r = 10.0f * attackMs;
    return r < 30.0f ? 30.0f : std::min (r, 400.0f);
}

// Offset of a peak between bins from the dB values around it (a parabola through them),
// within -0.5 .. 0.5; 0 when the three are collinear.
inline float parabolicOffset (float below, float at, float above) noexcept
{
    const float d = below - 2.0f * at + above;
    if (! (std::abs (d) > 1.0e-6f))
        return 0.0f;
    const float delta = 0.5f * (below - above) / d;
    return delta < -0.5f ? -0.5f : std::min (delta, 0.5f);
}
} // namespace kivo
