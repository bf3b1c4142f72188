#pragma once

#include "ControlChunk.h"

namespace kivo
{
// The part of a slot that changes the audio: a peaking (bell) filter whose gain follows
// the slot's target gain with its attack and release, and whose centre glides towards
// the slot's target centre. One instance serves both channels of a stereo pair.
struct BellCut
{
    struct ChannelHistory
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    // Peaking-filter coefficients for one gain; the feedback a1 equals b1.
    struct Coefficients
    {
        float b0, b1, b2, a2;
    };

    float gain = 1.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float designedAttackMs = -1.0f; // -1: no coefficients yet
    float designedReleaseMs = -1.0f;
    float smoothedCentreHz = 1000.0f;
    float bellQ = 5.0f;
    ChannelHistory history[2];

    // Design cache: the centre, Q and rate that alpha and minusTwoCos belong to (0 = none).
    float designedCentreHz = 0.0f;
    float designedQ = 0.0f;
    float designedSampleRate = 0.0f;
    float alpha = 0.0f;
    float minusTwoCos = 0.0f;

    // The chunk in progress: sample i of it is filtered with rampStart + (i / 31) * rampDelta.
    Coefficients rampStart { 1.0f, 0.0f, 0.0f, 0.0f };
    Coefficients rampDelta { 0.0f, 0.0f, 0.0f, 0.0f };

    // History and design cache to 0, gain to unity; centre, Q and times stay. The chunk in
    // progress goes on at unity.
    void reset() noexcept;

    // Forgets the attack and release the coefficients were made for.
    void invalidateTimes() noexcept;

    // Recomputes the gain smoothing coefficients when either time changed.
    void setTimes (float attackMs, float releaseMs, float sampleRate) noexcept;

    // One step of the centre towards targetHz, 4 % of the way on a log scale per chunk. The
    // target lies in the slot's band, so a centre in the band stays in it. When the band
    // moves (its edges automated, a mode switch, a new full-auto band) the centre glides
    // into it at the same pace rather than jumping: a deep, narrow cut that jumps makes the
    // filter ring, up to 14 times the input's peak after a jump to a low band.
    void glideCentre (float targetHz) noexcept;

    // At a chunk's start: smooths the gain towards targetGain over the chunk's 32 samples, and
    // plans coefficients that move linearly from the start gain's to the end gain's across
    // them, so gain changes never step.
    void planChunk (float targetGain, float sampleRate) noexcept;

    // Filters samples firstIndex .. firstIndex + n - 1 of the planned chunk in place;
    // channel1 may be null.
    void process (float* channel0, float* channel1, int firstIndex, int n) noexcept;

    // False once a NaN, infinite or absurdly large sample has reached the filter history or
    // the gain (see isSaneState).
    bool hasSaneState() const noexcept;

    // The steps of planChunk, for code that runs several cuts side by side.
    void updateDesign (float sampleRate) noexcept;              // recomputes the cache if centre, Q or rate changed
    Coefficients coefficientsFor (float g) const noexcept;      // for gain g, from the cached design
    void planRamp (float startGain, float sampleRate) noexcept; // from startGain to `gain`
};
} // namespace kivo
