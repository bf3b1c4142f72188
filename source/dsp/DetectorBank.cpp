/*
 * Measures up to four bands and the whole signal in one pass over the samples. Coefficients,
 * filter states and envelopes are copied from the detectors into lanes, each sample runs through
 * both high-pass and both low-pass sections into the envelope step, and the states and envelopes
 * are copied back. The next call therefore continues where this one ended, while the peaks cover
 * this call alone.
 */
#include "DetectorBank.h"

#include "EnvelopeFollower.h"
#include "Lanes.h"

namespace kivo
{
namespace
{
static_assert (detectorBankLanes == laneCount);

// One cascade stage for all lanes: the operations of Biquad::process, in the same order.
struct SectionLanes
{
    Lanes b0, b1, b2, a1, a2, z1, z2;

    void load (int k, const Biquad& s) noexcept
    {
        b0[k] = s.b0;
        b1[k] = s.b1;
        b2[k] = s.b2;
        a1[k] = s.a1;
        a2[k] = s.a2;
        z1[k] = s.z1;
        z2[k] = s.z2;
    }

    void store (int k, Biquad& s) const noexcept
    {
        // Only the state goes back; process leaves the coefficients unchanged.
        s.z1 = z1[k];
        s.z2 = z2[k];
    }

    Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + z1;
        // z1 takes the old z2, so it has to be updated before z2.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace

float runDetectorBankWithBroadband (BandDetector* const detectors[detectorBankLanes], const float* samples, int n,
                                    float peaks[detectorBankLanes], float& broadbandEnvelope, float broadbandAttack,
                                    float broadbandRelease) noexcept
{
    // Stands in for null lanes: its sections pass the input on, but its zero attack and release
    // hold the envelope at 0, so the lane's peak is 0.
    static const BandDetector idle {};
    SectionLanes hp1 {}, hp2 {}, lp1 {}, lp2 {};
    Lanes envelope {}, attack {}, release {}, peak {};

    for (int k = 0; k < detectorBankLanes; ++k)
    {
        const BandDetector& d = detectors[k] != nullptr ? *detectors[k] : idle;
        hp1.load (k, d.highPass1);
        hp2.load (k, d.highPass2);
        lp1.load (k, d.lowPass1);
        lp2.load (k, d.lowPass2);
        envelope[k] = d.envelope;
        attack[k] = d.attackCoeff;
        release[k] = d.releaseCoeff;
    }

    float broadband = broadbandEnvelope, broadbandPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const Lanes x = { samples[i], samples[i], samples[i], samples[i] };
        const Lanes y = lp2.process (lp1.process (hp2.process (hp1.process (x))));
        // The envelope step of BandDetector::run, lane by lane.
        const Lanes a = absolute (y);
        envelope += (a - envelope) * select (a > envelope, attack, release);
        // Taken after the envelope step. A NaN envelope fails the comparison and leaves the
        // earlier peak standing.
        peak = select (envelope > peak, envelope, peak);

        envelopeStep (samples[i], broadband, broadbandAttack, broadbandRelease);
        broadbandPeak = broadband > broadbandPeak ? broadband : broadbandPeak;
    }
    broadbandEnvelope = broadband;

    for (int k = 0; k < detectorBankLanes; ++k)
    {
        peaks[k] = peak[k];
        if (detectors[k] == nullptr)
            continue;
        hp1.store (k, detectors[k]->highPass1);
        hp2.store (k, detectors[k]->highPass2);
        lp1.store (k, detectors[k]->lowPass1);
        lp2.store (k, detectors[k]->lowPass2);
        detectors[k]->envelope = envelope[k];
    }
    return broadbandPeak;
}
} // namespace kivo
