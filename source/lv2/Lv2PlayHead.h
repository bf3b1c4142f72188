#pragma once

#include "Lv2Juce.h"

namespace kivo::lv2
{
// The host's transport, read from the time:Position objects in a run's input sequence.
class PlayHead final : public juce::AudioPlayHead
{
public:
    PlayHead (LV2_URID_Map map, double sampleRate);

    void invalidate() { info = juce::nullopt; }

    // Moves the position on by a section of a run that is processed in several blocks.
    void advance (int64_t samples);

    void readNewInfo (const LV2_Atom_Event* event);

    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    juce::lv2_shared::NumericAtomParser parser;
    juce::Optional<PositionInfo> info;
    double sampleRate;

    const LV2_URID atomBlank, atomObject, timePosition, timeBeat, timeBeatUnit, timeBeatsPerBar, timeBeatsPerMinute,
        timeFrame, timeSpeed, timeBar;
};
} // namespace kivo::lv2
