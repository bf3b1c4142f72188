#include "BandDetector.h"

#include "EnvelopeFollower.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
// Cookbook second-order sections with Q = 1 / 1.4142 (the constant, not sqrt 2).
constexpr float butterworthDivisor = 1.4142f;

enum class Pass
{
    high,
    low
};

// The high-pass and low-pass sections share their poles; their zeros differ in the sign of c.
void designSection (Biquad& section, Pass pass, float hz, float sampleRate) noexcept
{
    const float w = hz * twoPi / sampleRate;
    const float s = std::sin (w), c = std::cos (w);
    const float alpha = s / butterworthDivisor;
    const float k = 1.0f / (1.0f + alpha);
    const float edge = pass == Pass::high ? 1.0f + c : 1.0f - c;
    section.b0 = edge * 0.5f * k;
    section.b1 = (pass == Pass::high ? -edge : edge) * k;
    section.b2 = edge * 0.5f * k;
    section.a1 = -2.0f * c * k;
    section.a2 = (1.0f - alpha) * k;
}

void copyCoefficients (const Biquad& from, Biquad& to) noexcept
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}
} // namespace

void BandDetector::reset() noexcept
{
    highPass1.resetState();
    highPass2.resetState();
    lowPass1.resetState();
    lowPass2.resetState();
    envelope = 0.0f;
}

void BandDetector::invalidate() noexcept
{
    designedLowHz = -1.0f;
    designedHighHz = -1.0f;
}

void BandDetector::design (float lowHz, float highHz, float sampleRate, float attack) noexcept
{
    constexpr float redesignFraction = 0.01f;
    if (! (std::fabs (lowHz - designedLowHz) > redesignFraction * lowHz ||
           std::fabs (highHz - designedHighHz) > redesignFraction * highHz))
        return;

    designedLowHz = lowHz;
    designedHighHz = highHz;

    designSection (highPass1, Pass::high, lowHz, sampleRate);
    copyCoefficients (highPass1, highPass2);
    designSection (lowPass1, Pass::low, highHz, sampleRate);
    copyCoefficients (lowPass1, lowPass2);

    attackCoeff = attack;
    // Two and a half periods of the low edge, so that low bands do not ripple; at least 25 ms.
    const float releaseMs = std::max (2500.0f / lowHz, 25.0f);
    releaseCoeff = onePoleCoeff (releaseMs, sampleRate);

    constexpr float minimumOctaves = 0.05f;
    constexpr float referenceOctaves = 10.0f;
    bandwidthDb = 10.0f * std::log10 (std::max (minimumOctaves, std::log2 (highHz / lowHz)) / referenceOctaves);
}

float BandDetector::run (const float* samples, int n) noexcept
{
    // Work on local copies: the state then stays in registers instead of being reloaded
    // after every store, since `samples` might otherwise alias it.
    Biquad hp1 = highPass1, hp2 = highPass2, lp1 = lowPass1, lp2 = lowPass2;
    float env = envelope;
    const float attack = attackCoeff, release = releaseCoeff;
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float y = lp2.process (lp1.process (hp2.process (hp1.process (samples[i]))));
        envelopeStep (y, env, attack, release);
        peak = env > peak ? env : peak;
    }
    highPass1.z1 = hp1.z1;
    highPass1.z2 = hp1.z2;
    highPass2.z1 = hp2.z1;
    highPass2.z2 = hp2.z2;
    lowPass1.z1 = lp1.z1;
    lowPass1.z2 = lp1.z2;
    lowPass2.z1 = lp2.z1;
    lowPass2.z2 = lp2.z2;
    envelope = env;
    return peak;
}

bool BandDetector::hasSaneState() const noexcept
{
    for (const Biquad* section : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
        if (! isSaneState (section->z1) || ! isSaneState (section->z2))
            return false;
    return isSaneState (envelope);
}
} // namespace kivo
