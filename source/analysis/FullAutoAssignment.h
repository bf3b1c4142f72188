#pragma once

#include "FullAutoTarget.h"
#include "PeakCandidates.h"
#include "SibilanceDetector.h"

namespace kivo
{
constexpr int fullAutoSlots = 4;

// What the assignment reads of one slot's parameters.
struct FullAutoSlotInputs
{
    bool on = false;
    bool fullAuto = false; // "full" switch
    bool deEss = false;    // "deess" switch
    float lowCutHz = 0.0f;
    float hiCutHz = 0.0f;

    bool inFullAuto() const noexcept { return on && fullAuto; }
};

// A slot's band to publish: `publish` is false for a slot that keeps its last band.
struct FullAutoBand
{
    bool publish = false;
    float lowHz = 0.0f;
    float highHz = 0.0f;
};

// One pass of full-auto assignment: hands the most prominent peaks of the spectrum to the
// slots in full auto, follows them from pass to pass, keeps slots a factor 1.41 apart and
// out of the other slots' bands, and may give one slot the sibilance band.
// Fills bands[s] for every slot that has a target.
void assignFullAuto (const FullAutoSlotInputs (&slots)[fullAutoSlots], const SibilanceDetector& sibilance,
                     const float* spectrumDb, float binHz, WindowMedians& medians,
                     FullAutoTarget (&targets)[fullAutoSlots], FullAutoBand (&bands)[fullAutoSlots]) noexcept;
} // namespace kivo
