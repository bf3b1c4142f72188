/*
 * Turns a band's excess over its expected share of the signal into a limited cut, returned as
 * linear gain.
 */
#include "GainComputer.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
float targetGainFor (float bandDb, float fullDb, float bandwidthDb, float depthDb) noexcept
{
    constexpr float silentFullDb = -65.0f;
    constexpr float silentBandDb = -70.0f;
    constexpr float minimumDepthDb = 0.05f;
    constexpr float headroomDb = 3.0f;
    constexpr float maximumCutDb = 24.0f;

    float cutDb = 0.0f;
    // Written so that a NaN level counts as silent.
    if (fullDb > silentFullDb && bandDb > silentBandDb && depthDb > minimumDepthDb)
    {
        const float excessDb = bandDb - fullDb - bandwidthDb - headroomDb;
        const float r = depthDb / 6.0f * excessDb;
        // With depthDb 6 and an excess of 4 dB, r is 4, below the 9 dB ceiling; the gain is about
        // 0.63.
        cutDb = r < 0.0f ? 0.0f : std::min ({ maximumCutDb, 1.5f * depthDb, r });
    }
    return std::pow (10.0f, cutDb * -0.05f);
}
} // namespace kivo
