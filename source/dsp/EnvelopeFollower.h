#pragma once

#include <cmath>

namespace kivo
{
// A peak follower: rises with the attack coefficient, falls (or holds) with the release.
inline void envelopeStep (float x, float& envelope, float attackCoeff, float releaseCoeff) noexcept
{
    const float a = std::fabs (x);
    envelope += (a - envelope) * (a > envelope ? attackCoeff : releaseCoeff);
}

// Runs the follower over n samples; returns the largest envelope value reached.
inline float runEnvelope (const float* samples, int n, float& envelope, float attackCoeff, float releaseCoeff) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        envelopeStep (samples[i], envelope, attackCoeff, releaseCoeff);
        peak = envelope > peak ? envelope : peak;
    }
    return peak;
}

// The follower of the whole signal, shared by the four slots: 0.3 ms attack, 30 ms release.
constexpr float broadbandAttackMs = 0.3f;
constexpr float broadbandReleaseMs = 30.0f;
} // namespace kivo
