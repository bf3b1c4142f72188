#pragma once

// The part of a slot that changes the audio: a peaking (bell) filter whose gain follows
// the slot's target gain with its attack and release, and whose centre glides towards
// the slot's target centre. One instance serves both channels of a stereo pair.
struct BellCut
{
    struct ChannelHistory
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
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

    // History and design cache to 0, gain to unity; centre, Q and times stay.
    void reset() noexcept;

    // Forgets the attack and release the coefficients were made for.
    void invalidateTimes() noexcept;
};
