/*
 * Turns a band of the spectrum into proposed slot settings. bandBins picks the bins, measureBins
 * finds their peak and median, and trackResonance smooths the result into the slot's tracker, in
 * that order and on the same spectrum. Sibilance slots bypass the tracker and take their proposal
 * from the detector.
 */
#include "SlotTracker.h"

#include "Median.h"
#include "ProposalRules.h"
#include "SpectrumLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
constexpr float trackedProminenceDb = 2.0f; // a pass this weak leaves the frequency alone
constexpr float shapedProminenceDb = 3.0f;  // and one this weak the Q

TrackingProposal proposalFor (float centreHz, float prominenceDb, float q) noexcept
{
    // The release builds on the attack: a centre of 200 Hz gives 15 ms and 150 ms.
    const float attack = attackForCentre (centreHz);
    return { centreHz, prominenceDb, q, attack, releaseForAttack (attack), depthForProminence (prominenceDb) };
}

// A NaN that reached the spectrum must not stick here for the rest of the session.
void resetIfNotFinite (SlotTracker& tracker) noexcept
{
    const SlotTracker initial;
    if (! std::isfinite (tracker.smoothedProminenceDb))
        tracker.smoothedProminenceDb = initial.smoothedProminenceDb;
    if (! std::isfinite (tracker.smoothedQ))
        tracker.smoothedQ = initial.smoothedQ;
    if (! std::isfinite (tracker.smoothedHz))
        tracker.smoothedHz = initial.smoothedHz;
}
} // namespace

BandMeasure bandBins (float binHz, float lowHz, float highHz) noexcept
{
    BandMeasure band;
    int a = truncatedBin (lowHz, binHz);
    a = a < 2 ? 1 : a;
    // Leaves room for two more bins above the first, however high lowHz is.
    band.first = std::min (a, lastBin - 2);
    const int b = truncatedBin (highHz, binHz);
    // At the very top (first = 1021) bin 1023 joins in, so that three bins remain.
    band.last = std::max (band.first + 2, std::min (b, lastBin - 1));
    return band;
}

void measureBins (BandMeasure& band, const float* s, float* scratch) noexcept
{
    band.peak = band.first;
    for (int k = band.first + 1; k <= band.last; ++k)
        if (s[k] > s[band.peak])
            band.peak = k;
    band.medianDb = medianOf (s + band.first, band.last - band.first + 1, scratch);
}

TrackingProposal trackResonance (SlotTracker& tracker, const float* s, float binHz, float lowHz, float highHz,
                                 const BandMeasure& band) noexcept
{
    resetIfNotFinite (tracker);

    const int first = band.first, last = band.last, peak = band.peak;
    const float peakDb = s[peak];
    const float prominence = peakDb - band.medianDb;
    // Rises fast and falls slowly: from 0 towards 10 dB the first pass reaches 5, from 10 towards
    // 0 it only drops to 8.8.
    tracker.smoothedProminenceDb +=
        (prominence - tracker.smoothedProminenceDb) * (prominence > tracker.smoothedProminenceDb ? 0.5f : 0.12f);

    float position = static_cast<float> (peak);
    // The parabola needs a bin on both sides, and the last bin has none above it.
    if (peak >= 2 && peak <= lastBin - 1)
        position += parabolicOffset (s[peak - 1], s[peak], s[peak + 1]);

    if (prominence > trackedProminenceDb)
    {
        float f = position * binHz;
        // A first peak is taken as it is, since there is no earlier frequency to form a ratio
        // with. After that, a jump from 1000 to 2000 Hz moves to about 1231 Hz.
        if (tracker.smoothedHz > 0.0f)
            f = tracker.smoothedHz * std::pow (f / tracker.smoothedHz, 0.3f);
        tracker.smoothedHz = f;
    }
    // Until a peak has been tracked, the band's geometric centre stands in: 200 Hz for 100 to 400
    // Hz.
    const float centre = tracker.smoothedHz > 0.0f ? tracker.smoothedHz : std::sqrt (lowHz * highHz);

    if (prominence > shapedProminenceDb)
    {
        // The -3 dB width of the peak, in whole bins.
        const float threshold = peakDb - 3.0f;
        // The walk stops at the band's edges, so a peak cut off there measures narrower. Ten bins
        // of 20 Hz around 1000 Hz give a Q of 5.
        int left = peak, right = peak;
        while (left > first && s[left - 1] > threshold)
            --left;
        while (right < last && s[right + 1] > threshold)
            ++right;
        const float width = std::max (binHz, static_cast<float> (right - left + 1) * binHz);
        float q = centre / width;
        q = q < 1.5f ? 1.5f : std::min (q, 16.0f);
        tracker.smoothedQ += (q - tracker.smoothedQ) * 0.15f;
    }

    resetIfNotFinite (tracker);
    return proposalFor (centre, tracker.smoothedProminenceDb, tracker.smoothedQ);
}

TrackingProposal proposeForSibilance (const SibilanceDetector& sibilance) noexcept
{
    const float lo = sibilance.bandLowHz, hi = sibilance.bandHighHz;
    const float c = sibilance.centroidHz;
    // Centroid and band edges are smoothed at different rates, so the centroid can lie outside the
    // band for a while.
    const float f = c < lo ? lo : std::min (c, hi);
    // The floor of 100 Hz keeps the division below from meeting a zero or negative width.
    const float width = hi - lo < 100.0f ? 100.0f : hi - lo;
    float q = std::sqrt (lo * hi) / width;
    q = q < 0.7f ? 0.7f : std::min (q, 4.0f);
    auto proposal = proposalFor (f, sibilance.bandDepthDb, q);
    proposal.proposedDepthDb = sibilance.bandDepthDb; // the detector's own depth, not one for a resonance
    return proposal;
}

float fadeWithoutTarget (SlotTracker& tracker) noexcept
{
    resetIfNotFinite (tracker);
    // Frequency and Q stay as they are, so a later target continues from them.
    tracker.smoothedProminenceDb *= 0.85f;
    return tracker.smoothedProminenceDb;
}
} // namespace kivo
