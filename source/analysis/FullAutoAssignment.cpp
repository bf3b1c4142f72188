/*
 * Gives each full-auto slot a frequency band from the current spectrum, with the targets array as
 * the only memory between passes. A pass settles the sibilance role first, then collects the
 * ranges closed to new peaks, then lets follow, upgrade and fill draw on one candidate list. A
 * candidate's taken flag keeps those three from handing out the same peak twice. Their order
 * matters: peaks already followed are claimed before stronger or free ones are dealt out.
 */
#include "FullAutoAssignment.h"

#include "core/BandEdges.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
constexpr float followRatio = 1.25f;   // a target follows peaks within this factor
// Smaller than followRatio, so a small wobble leaves the target still. With a target at 1000 Hz, a
// peak at 1100 Hz is followed without moving it, while one at 1200 Hz moves it.
constexpr float moveRatio = 1.19f;     // and moves only for jumps beyond this one
constexpr float conflictRatio = 1.41f; // slots stay this far apart
constexpr float bandRatio = 1.35f;     // the band given to a slot around its target
constexpr float upgradeMarginDb = 4.0f;
// Misses in a row that a target survives; the next one, the 51st, clears it.
constexpr int32_t missesTolerated = 50;

struct Range
{
    float low, high;
    bool contains (float hz) const noexcept { return low < hz && hz < high; }
};

struct OccupiedRanges
{
    // At most one range per slot plus one for the sibilance band is added in a pass, which is why
    // add checks no bound.
    Range items[fullAutoSlots + 1];
    int count = 0;

    void add (float low, float high) noexcept { items[count++] = { low, high }; }

    bool contains (float hz) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (items[i].contains (hz))
                return true;
        return false;
    }
};

bool inConflictWindow (const FullAutoTarget (&targets)[fullAutoSlots], int slot, float hz) noexcept
{
    // The slot's own target is left out, so it may trade for a peak close by. A target at 1000 Hz
    // blocks about 709 to 1410 Hz for the other slots. A sibilance target does not count here,
    // because its whole band is in the occupied ranges.
    for (int j = 0; j < fullAutoSlots; ++j)
        if (j != slot && targets[j].isTrackingPeak() && targets[j].targetHz / conflictRatio < hz &&
            hz < targets[j].targetHz * conflictRatio)
            return true;
    return false;
}

// Step 4: who holds the sibilance band. Returns whether it is occupied by a full-auto slot.
bool assignDeEssRole (const FullAutoSlotInputs (&slots)[fullAutoSlots], const SibilanceDetector& sibilance,
                      FullAutoTarget (&targets)[fullAutoSlots]) noexcept
{
    bool deEssInUse = false;
    int holder = -1;
    for (int s = 0; s < fullAutoSlots; ++s)
    {
        // A slot set to de-ess by hand has precedence: no full-auto slot may hold the band beside
        // it.
        if (slots[s].on && ! slots[s].inFullAuto() && slots[s].deEss)
            deEssInUse = true;
        if (slots[s].inFullAuto() && targets[s].isDeEss)
            holder = s;
    }

    // The role's strength is the detector's depth, not a peak prominence.
    const FullAutoTarget role { sibilance.centroidHz, sibilance.bandDepthDb, 0, true };
    if (deEssInUse || ! sibilance.detecting)
    {
        // The released slot is empty again and fill may give it a peak in this same pass. The
        // result is still true then, so the sibilance band stays closed to new peaks until the
        // next pass.
        if (holder >= 0)
            targets[holder] = {};
        return holder >= 0;
    }
    if (holder >= 0)
    {
        targets[holder] = role;
        return true;
    }

    // Searches from the last slot down, while fill starts at the first.
    int chosen = -1;
    for (int s = fullAutoSlots - 1; s >= 0 && chosen < 0; --s)
        if (slots[s].inFullAuto() && ! (targets[s].targetHz > 0.0f))
            chosen = s;
    if (chosen < 0)
    {
        // Reached only when every full-auto slot tracks a peak. A band depth of 8 dB displaces a
        // resonance of 10 dB, worth a 6.3 dB cut, but not one of 12 dB, worth 8.1 dB.
        int weakest = -1;
        for (int s = 0; s < fullAutoSlots; ++s)
            if (slots[s].inFullAuto() && (weakest < 0 || targets[s].strengthDb < targets[weakest].strengthDb))
                weakest = s;
        // Only when the sibilance would earn a deeper cut than that slot's resonance.
        if (weakest >= 0 && sibilance.bandDepthDb > std::max (0.0f, (targets[weakest].strengthDb - 3.0f) * 0.9f))
            chosen = weakest;
    }
    if (chosen < 0)
        return false;
    // The displaced peak has not been marked taken yet, so another slot can still pick it up in
    // upgrade.
    targets[chosen] = role;
    return true;
}

// Step 6: each peak-tracking target looks for its peak again.
void follow (const FullAutoSlotInputs (&slots)[fullAutoSlots], PeakCandidateList& candidates,
             FullAutoTarget (&targets)[fullAutoSlots]) noexcept
{
    for (int s = 0; s < fullAutoSlots; ++s)
    {
        auto& target = targets[s];
        if (! slots[s].inFullAuto() || ! target.isTrackingPeak())
            continue;

        // The most prominent peak in reach wins, not the nearest. Lower slots choose first, and a
        // peak they took is gone for the later ones.
        PeakCandidate* match = nullptr;
        for (int i = 0; i < candidates.count; ++i)
        {
            auto& c = candidates.items[i];
            if (! c.taken && target.targetHz / followRatio < c.peakHz && c.peakHz < target.targetHz * followRatio &&
                (match == nullptr || c.peakProminenceDb > match->peakProminenceDb))
                match = &c;
        }

        if (match != nullptr)
        {
            match->taken = true;
            const float ratio = match->peakHz / target.targetHz;
            if (ratio > moveRatio || ratio < 1.0f / moveRatio)
                target.targetHz = match->peakHz;
            // Strength follows the peak on every match, even when the frequency stays put, so
            // upgrade compares current values.
            target.strengthDb = match->peakProminenceDb;
            target.missCount = 0;
        }
        else if (target.missCount++ >= missesTolerated)
        {
            // Until this point a miss changes only the count, and the slot goes on publishing its
            // old band. Once cleared, it is open to fill in the same pass.
            target = {};
        }
    }
}

// The first candidate, strongest first, that slot `slot` may take: not taken, not near
// another slot's target, not in an occupied range. The walk ends at the first candidate
// weaker than atLeastDb. Null if none.
PeakCandidate* firstFreeCandidate (PeakCandidateList& candidates, const FullAutoTarget (&targets)[fullAutoSlots],
                                   int slot, const OccupiedRanges& occupied, float atLeastDb) noexcept
{
    for (int i = 0; i < candidates.count; ++i)
    {
        auto& c = candidates.items[i];
        if (c.taken)
            continue;
        // A candidate exactly at the limit still qualifies. With fill's limit of minus infinity
        // this exit is not used.
        if (atLeastDb > c.peakProminenceDb)
            return nullptr; // the rest are weaker still
        if (inConflictWindow (targets, slot, c.peakHz) || occupied.contains (c.peakHz))
            continue;
        return &c;
    }
    return nullptr;
}

// Step 7: the weakest targets first, each may trade for a candidate 4 dB stronger.
void upgrade (const FullAutoSlotInputs (&slots)[fullAutoSlots], PeakCandidateList& candidates,
              const OccupiedRanges& occupied, FullAutoTarget (&targets)[fullAutoSlots]) noexcept
{
    // Gives each slot one turn at most. Without it, a slot that found nothing would stay the
    // weakest and be picked in every round.
    bool visited[fullAutoSlots] {};
    for (int round = 0; round < fullAutoSlots; ++round)
    {
        int slot = -1;
        for (int s = 0; s < fullAutoSlots; ++s)
            if (! visited[s] && slots[s].inFullAuto() && targets[s].isTrackingPeak() &&
                (slot < 0 || targets[s].strengthDb < targets[slot].strengthDb))
                slot = s;
        if (slot < 0)
            return;
        visited[slot] = true;

        if (auto* c =
                firstFreeCandidate (candidates, targets, slot, occupied, targets[slot].strengthDb + upgradeMarginDb))
        {
            // The peak given up keeps its own taken flag, so no other slot inherits it in this
            // pass.
            c->taken = true;
            targets[slot] = { c->peakHz, c->peakProminenceDb, 0, false };
        }
    }
}

// Step 8: free slots take the strongest peaks still available.
void fill (const FullAutoSlotInputs (&slots)[fullAutoSlots], PeakCandidateList& candidates,
           const OccupiedRanges& occupied, FullAutoTarget (&targets)[fullAutoSlots]) noexcept
{
    for (int s = 0; s < fullAutoSlots; ++s)
    {
        // A slot holding the sibilance role has a positive targetHz too, so it is passed over
        // here.
        if (! slots[s].inFullAuto() || targets[s].targetHz > 0.0f)
            continue;
        if (auto* c = firstFreeCandidate (candidates, targets, s, occupied, -INFINITY))
        {
            c->taken = true;
            // The new target counts at once in inConflictWindow, which keeps the next slots in
            // this loop away from it.
            targets[s] = { c->peakHz, c->peakProminenceDb, 0, false };
        }
    }
}

// Targets outlive the pass, and comparisons with NaN are false, so a NaN strength would upset the
// searches for the weakest slot.
void resetIfNotFinite (FullAutoTarget& target) noexcept
{
    if (! std::isfinite (target.targetHz) || ! std::isfinite (target.strengthDb))
        target = {};
}
} // namespace

void assignFullAuto (const FullAutoSlotInputs (&slots)[fullAutoSlots], const SibilanceDetector& sibilance,
                     const float* spectrumDb, float binHz, WindowMedians& medians,
                     FullAutoTarget (&targets)[fullAutoSlots], FullAutoBand (&bands)[fullAutoSlots]) noexcept
{
    bool anyInFullAuto = false;
    for (int s = 0; s < fullAutoSlots; ++s)
    {
        bands[s] = {};
        resetIfNotFinite (targets[s]);
        // Slots outside full auto must have an empty target, because inConflictWindow looks at
        // targets without asking for the slot's mode.
        if (slots[s].inFullAuto())
            anyInFullAuto = true;
        else
            targets[s] = {};
    }
    if (! anyInFullAuto)
        return;

    PeakCandidateList candidates;
    scanPeaks (spectrumDb, binHz, medians, candidates);

    // Has to come before follow, so that a slot given the role no longer claims a peak, and before
    // the ranges, which depend on its result.
    const bool bandOccupied = assignDeEssRole (slots, sibilance, targets);

    OccupiedRanges occupied;
    for (int s = 0; s < fullAutoSlots; ++s)
    {
        if (! slots[s].on || slots[s].inFullAuto())
            continue;
        // A de-ess slot is taken to cover the detector's current band, whatever its own cut
        // settings are.
        if (slots[s].deEss)
        {
            occupied.add (sibilance.bandLowHz, sibilance.bandHighHz);
        }
        else
        {
            const auto edges = bandEdgesFor (slots[s].lowCutHz, slots[s].hiCutHz);
            occupied.add (edges.lowHz, edges.highHz);
        }
    }
    if (bandOccupied)
        occupied.add (sibilance.bandLowHz, sibilance.bandHighHz);

    // Runs even with an empty candidate list, since misses have to be counted then as well.
    follow (slots, candidates, targets);
    upgrade (slots, candidates, occupied, targets);
    if (candidates.count > 0)
        fill (slots, candidates, occupied, targets);

    for (int s = 0; s < fullAutoSlots; ++s)
    {
        if (! slots[s].inFullAuto() || ! (targets[s].targetHz > 0.0f))
            continue;
        bands[s].publish = true;
        if (targets[s].isDeEss)
        {
            bands[s].lowHz = sibilance.bandLowHz;
            bands[s].highHz = sibilance.bandHighHz;
        }
        else
        {
            // A target at 1000 Hz gets about 741 to 1350 Hz. One at 60 Hz would start near 44 Hz
            // and is held at 50.
            bands[s].lowHz = std::max (targets[s].targetHz / bandRatio, 50.0f);
            bands[s].highHz = std::min (targets[s].targetHz * bandRatio, 18000.0f);
        }
    }
}
} // namespace kivo
