/*
 * Smooths a slot's gain, turns it into peaking-filter coefficients and filters the audio while
 * these move linearly across a chunk. planChunk, or planRamp for a gain smoothed elsewhere, sets
 * the ramp that process reads, so planning precedes filtering. The design is split in two:
 * updateDesign caches the sine and cosine terms, and coefficientsFor adds the gain, which changes
 * far more cheaply.
 */
#include "BellCut.h"

#include "core/Levels.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
void filterSample (float& sample, BellCut::ChannelHistory& h, float b0, float b1, float b2, float a2) noexcept
{
    const float x = sample;
    // The history terms first: only b0 * x then waits on the new sample, which keeps the
    // chain of slots in series short.
    const float y = b0 * x + (b1 * h.x1 + b2 * h.x2 - a2 * h.y2 - b1 * h.y1);
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    sample = y;
}
} // namespace

void BellCut::reset() noexcept
{
    history[0] = {};
    history[1] = {};
    // A centre above 0 never equals this, so the next updateDesign recomputes alpha and
    // minusTwoCos.
    designedCentreHz = 0.0f;
    designedQ = 0.0f;
    designedSampleRate = 0.0f;
    gain = 1.0f;
    rampStart = { 1.0f, 0.0f, 0.0f, 0.0f };
    rampDelta = { 0.0f, 0.0f, 0.0f, 0.0f };
}

void BellCut::invalidateTimes() noexcept
{
    designedAttackMs = -1.0f;
    designedReleaseMs = -1.0f;
}

void BellCut::setTimes (float attackMs, float releaseMs, float sampleRate) noexcept
{
    // The sample rate is not compared: after a change of rate alone, invalidateTimes has to be
    // called first or the old coefficients stay.
    if (attackMs == designedAttackMs && releaseMs == designedReleaseMs)
        return;
    attackCoeff = onePoleCoeff (attackMs, sampleRate);
    releaseCoeff = onePoleCoeff (releaseMs, sampleRate);
    designedAttackMs = attackMs;
    designedReleaseMs = releaseMs;
}

void BellCut::glideCentre (float targetHz) noexcept
{
    constexpr float glidePerChunk = 0.04f;
    // Both frequencies must be above 0. From 1000 Hz towards 2000 Hz one step multiplies by
    // 2^0.04, which gives about 1028 Hz.
    smoothedCentreHz *= std::pow (targetHz / smoothedCentreHz, glidePerChunk);
}

void BellCut::updateDesign (float sampleRate) noexcept
{
    if (smoothedCentreHz == designedCentreHz && bellQ == designedQ && sampleRate == designedSampleRate)
        return;
    designedCentreHz = smoothedCentreHz;
    designedQ = bellQ;
    designedSampleRate = sampleRate;
    const float w = smoothedCentreHz * twoPi / sampleRate;
    minusTwoCos = -2.0f * std::cos (w);
    alpha = std::sin (w) / (bellQ + bellQ);
}

BellCut::Coefficients BellCut::coefficientsFor (float g) const noexcept
{
    // Cookbook peaking filter with A = sqrt (g): gain g at the centre, unity far from it.
    const float a = std::sqrt (std::max (1.0e-6f, g));
    const float k = 1.0f / (1.0f + alpha / a);
    // k divides by a0. At g = 1, a is 1, so b2 equals a2 and b0 is 1 up to rounding: the section
    // passes its input on.
    return { (1.0f + alpha * a) * k, minusTwoCos * k, (1.0f - alpha * a) * k, (1.0f - alpha / a) * k };
}

void BellCut::planRamp (float startGain, float sampleRate) noexcept
{
    // Refreshed before either end is computed, so both ends of the ramp share one centre and Q and
    // only the gain differs between them.
    updateDesign (sampleRate);
    rampStart = coefficientsFor (startGain);
    const auto end = coefficientsFor (gain);
    rampDelta = { end.b0 - rampStart.b0, end.b1 - rampStart.b1, end.b2 - rampStart.b2, end.a2 - rampStart.a2 };
}

void BellCut::planChunk (float targetGain, float sampleRate) noexcept
{
    // Kept because the loop overwrites gain. From 1 towards 0.5 with a coefficient of 0.1, the
    // first two samples give 0.95 and 0.905.
    const float startGain = gain;
    for (int i = 0; i < chunkSamples; ++i)
        gain += (targetGain - gain) * (gain > targetGain ? attackCoeff : releaseCoeff);
    planRamp (startGain, sampleRate);
}

void BellCut::process (float* channel0, float* channel1, int firstIndex, int n) noexcept
{
    constexpr float step = 1.0f / static_cast<float> (chunkSamples - 1);
    // Local histories stay in registers; the samples might otherwise alias them.
    ChannelHistory h0 = history[0], h1 = history[1];
    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float> (firstIndex + i) * step;
        const float b0 = rampStart.b0 + t * rampDelta.b0;
        const float b1 = rampStart.b1 + t * rampDelta.b1;
        const float b2 = rampStart.b2 + t * rampDelta.b2;
        const float a2 = rampStart.a2 + t * rampDelta.a2;
        filterSample (channel0[i], h0, b0, b1, b2, a2);
        if (channel1 != nullptr)
            filterSample (channel1[i], h1, b0, b1, b2, a2);
    }
    history[0] = h0;
    history[1] = h1;
}

bool BellCut::hasSaneState() const noexcept
{
    for (const auto& h : history)
        if (! isSaneState (h.x1) || ! isSaneState (h.x2) || ! isSaneState (h.y1) || ! isSaneState (h.y2))
            return false;
    return isSaneState (gain);
}
} // namespace kivo
