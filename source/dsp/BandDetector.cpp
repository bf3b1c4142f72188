#include "BandDetector.h"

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
