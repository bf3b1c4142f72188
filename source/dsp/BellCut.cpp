#include "BellCut.h"

void BellCut::reset() noexcept
{
    history[0] = {};
    history[1] = {};
    designedCentreHz = 0.0f;
    designedQ = 0.0f;
    designedSampleRate = 0.0f;
    gain = 1.0f;
}

void BellCut::invalidateTimes() noexcept
{
    designedAttackMs = -1.0f;
    designedReleaseMs = -1.0f;
}
