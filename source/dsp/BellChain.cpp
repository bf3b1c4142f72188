/*
 * Runs up to four BellCut filters in series, one cut to a SIMD lane. planBellChain smooths the
 * gains over a whole chunk and leaves each cut a coefficient ramp; processBellChain then copies
 * ramps and histories into lanes, sends the samples through the lanes and copies the histories
 * back. Planning has to come first in a chunk. The chunk may then be processed in consecutive
 * parts, because what one part hands to the next is kept in the cuts.
 */
#include "BellChain.h"

#include "Lanes.h"

#include <algorithm>

namespace kivo
{
static_assert (bellChainLanes == laneCount);

namespace
{
struct HistoryLanes
{
    Lanes x1 {}, x2 {}, y1 {}, y2 {};
};

struct CoefficientLanes
{
    Lanes startB0 {}, startB1 {}, startB2 {}, startA2 {};
    Lanes deltaB0 {}, deltaB1 {}, deltaB2 {}, deltaA2 {};
};

struct Wave
{
    float* samples;
    HistoryLanes h;
    // Outputs of the last step, which shiftIn turns into the next step's inputs. The zero start
    // reaches no real sample: the lanes that would read it are not valid yet.
    Lanes previous;
};

// One step of the wavefront on one channel: lane k filters sample j - k, taking as input
// what lane k - 1 produced one step earlier. At the chunk's edges some lanes have no
// sample (`edge`); they compute but keep their history.
template <bool edge>
inline void step (Wave& w, int j, int n, Lanes b0, Lanes b1, Lanes b2, Lanes a2, LaneMask active,
                  LaneMask valid) noexcept
{
    const Lanes x = shiftIn (j < n ? w.samples[j] : 0.0f, w.previous);
    // Grouped exactly like filterSample in BellCut.cpp; another order of additions could round
    // differently and break the bit-for-bit match.
    const Lanes filtered = b0 * x + (b1 * w.h.x1 + b2 * w.h.x2 - a2 * w.h.y2 - b1 * w.h.y1);
    const Lanes y = select (active, filtered, x);
    if constexpr (edge)
    {
        // A lane before its first or past its last sample computes on leftovers, which must not
        // enter the history that the next part starts from.
        w.h.x2 = select (valid, w.h.x1, w.h.x2);
        w.h.x1 = select (valid, x, w.h.x1);
        w.h.y2 = select (valid, w.h.y1, w.h.y2);
        w.h.y1 = select (valid, y, w.h.y1);
    }
    else
    {
        w.h.x2 = w.h.x1;
        w.h.x1 = x;
        w.h.y2 = w.h.y1;
        w.h.y1 = y;
    }
    w.previous = y;
    // Sample j - 3 leaves the last lane now. Writing it in place works because lane 0 read it
    // three steps ago.
    if (j >= laneCount - 1)
        w.samples[j - (laneCount - 1)] = y[laneCount - 1];
}

template <bool edge, int channels>
inline void steps (Wave* waves, int from, int to, int firstIndex, int n, const CoefficientLanes& c,
                   LaneMask active) noexcept
{
    constexpr float stepSize = 1.0f / static_cast<float> (chunkSamples - 1);
    const Lanes laneOffset = { 0.0f, 1.0f, 2.0f, 3.0f };
    const float first = static_cast<float> (firstIndex);
    for (int j = from; j < to; ++j)
    {
        // The coefficients of BellCut::process: start + (i * step) * delta for sample i of the
        // chunk.
        const Lanes index = static_cast<float> (j) - laneOffset;
        // With n = 32, step 1 gives index { 1, 0, -1, -2 }, so lanes 0 and 1 are valid; step 33
        // gives { 33, 32, 31, 30 }, so lanes 2 and 3 are.
        const LaneMask valid = (index >= 0.0f) & (index < static_cast<float> (n));
        const Lanes t = (first + index) * stepSize;
        const Lanes b0 = c.startB0 + t * c.deltaB0;
        const Lanes b1 = c.startB1 + t * c.deltaB1;
        const Lanes b2 = c.startB2 + t * c.deltaB2;
        const Lanes a2 = c.startA2 + t * c.deltaA2;
        for (int ch = 0; ch < channels; ++ch)
            step<edge> (waves[ch], j, n, b0, b1, b2, a2, active, valid);
    }
}

// Steps 0 .. n + 2: only the first three and the last three have lanes without a sample.
template <int channels>
void filterWavefront (Wave* waves, int firstIndex, int n, const CoefficientLanes& c, LaneMask active) noexcept
{
    constexpr int lag = laneCount - 1;
    // For n = 32 the three calls below cover steps 0..2, 3..31 and 32..34. For n = 2 they cover
    // 0..2, none and 3..4; the max keeps step 2 from running twice.
    const int middleEnd = std::max (lag, n);
    steps<true, channels> (waves, 0, std::min (lag, n + lag), firstIndex, n, c, active);
    steps<false, channels> (waves, lag, n, firstIndex, n, c, active);
    steps<true, channels> (waves, middleEnd, n + lag, firstIndex, n, c, active);
}
} // namespace

void planBellChain (BellCut* const cuts[bellChainLanes], const float targetGains[bellChainLanes],
                    float sampleRate) noexcept
{
    // Gain smoothing of every lane at once; an idle lane holds at unity.
    Lanes gain {}, target {}, attack {}, release {};
    for (int k = 0; k < laneCount; ++k)
    {
        const BellCut* cut = cuts[k];
        gain[k] = cut != nullptr ? cut->gain : 1.0f;
        target[k] = cut != nullptr ? targetGains[k] : 1.0f;
        attack[k] = cut != nullptr ? cut->attackCoeff : 0.0f;
        release[k] = cut != nullptr ? cut->releaseCoeff : 0.0f;
    }
    const Lanes startGain = gain;
    for (int i = 0; i < chunkSamples; ++i)
        gain += (target - gain) * select (gain > target, attack, release);

    for (int k = 0; k < laneCount; ++k)
        if (BellCut* cut = cuts[k]; cut != nullptr)
        {
            // planRamp reads the cut's gain as the end of the ramp, so the smoothed value is
            // stored first.
            cut->gain = gain[k];
            cut->planRamp (startGain[k], sampleRate);
        }
}

void processBellChain (BellCut* const cuts[bellChainLanes], float* channel0, float* channel1, int firstIndex,
                       int n) noexcept
{
    CoefficientLanes c;
    LaneMask active {};
    Wave waves[2] { { channel0, {}, {} }, { channel1, {}, {} } };
    for (int k = 0; k < laneCount; ++k)
    {
        const BellCut* cut = cuts[k];
        // select combines bits, so true has to be -1, all bits set.
        active[k] = cut != nullptr ? -1 : 0;
        if (cut == nullptr)
            continue;
        c.startB0[k] = cut->rampStart.b0;
        c.startB1[k] = cut->rampStart.b1;
        c.startB2[k] = cut->rampStart.b2;
        c.startA2[k] = cut->rampStart.a2;
        c.deltaB0[k] = cut->rampDelta.b0;
        c.deltaB1[k] = cut->rampDelta.b1;
        c.deltaB2[k] = cut->rampDelta.b2;
        c.deltaA2[k] = cut->rampDelta.a2;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& h = cut->history[ch];
            auto& lanes = waves[ch].h;
            lanes.x1[k] = h.x1;
            lanes.x2[k] = h.x2;
            lanes.y1[k] = h.y1;
            lanes.y2[k] = h.y2;
        }
    }

    const int channels = channel1 != nullptr ? 2 : 1;
    if (channels == 2)
        filterWavefront<2> (waves, firstIndex, n, c, active);
    else
        filterWavefront<1> (waves, firstIndex, n, c, active);

    for (int k = 0; k < laneCount; ++k)
    {
        if (cuts[k] == nullptr)
            continue;
        // With one channel, history[1] stays as it was.
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto& lanes = waves[ch].h;
            cuts[k]->history[ch] = { lanes.x1[k], lanes.x2[k], lanes.y1[k], lanes.y2[k] };
        }
    }
}
} // namespace kivo
