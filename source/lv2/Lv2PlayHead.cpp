// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2PlayHead.h"

namespace kivo::lv2
{
// Maps the URIs once, up front, so that readNewInfo can recognise events and properties by
// comparing integers.
PlayHead::PlayHead (LV2_URID_Map map, double sampleRateToUse)
    : parser (map)
    , sampleRate (sampleRateToUse)
    , atomBlank (parser.map (LV2_ATOM__Blank))
    , atomObject (parser.map (LV2_ATOM__Object))
    , timePosition (parser.map (LV2_TIME__Position))
    , timeBeat (parser.map (LV2_TIME__beat))
    , timeBeatUnit (parser.map (LV2_TIME__beatUnit))
    , timeBeatsPerBar (parser.map (LV2_TIME__beatsPerBar))
    , timeBeatsPerMinute (parser.map (LV2_TIME__beatsPerMinute))
    , timeFrame (parser.map (LV2_TIME__frame))
    , timeSpeed (parser.map (LV2_TIME__speed))
    , timeBar (parser.map (LV2_TIME__bar))
{
}

// Moves the last known position on by `samples`, so that it stays current between the host's
// position events. Before the first event, or while stopped, nothing moves. The bar count stays as
// the host last gave it.
void PlayHead::advance (int64_t samples)
{
    if (! info.hasValue() || ! info->getIsPlaying())
        return;

    if (const auto timeInSamples = info->getTimeInSamples())
    {
        info->setTimeInSamples (*timeInSamples + samples);
        // Worked out from the sample total rather than added to the old seconds, so rounding
        // errors do not pile up.
        info->setTimeInSeconds ((double)(*timeInSamples + samples) / sampleRate);
    }

    // Needs both a position and a tempo: 480 samples at 48000 Hz and 120 BPM add 0.01 * 120 / 60 =
    // 0.02.
    if (const auto ppq = info->getPpqPosition(); ppq.hasValue() && info->getBpm().hasValue())
        info->setPpqPosition (*ppq + (double)samples / sampleRate * *info->getBpm() / 60.0);
}

void PlayHead::readNewInfo (const LV2_Atom_Event* event)
{
    // Blank is the older type for the same object layout, which some hosts still send.
    if (event->body.type != atomObject && event->body.type != atomBlank)
        return;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
    if (object->body.otype != timePosition)
        return;

    // The query fills in only the properties it finds, so each pointer must start as null to mark
    // an absent one.
    const LV2_Atom* frame = nullptr;
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatsPerMinute = nullptr;

    LV2_Atom_Object_Query query[] { { timeFrame, &frame },
                                    { timeSpeed, &speed },
                                    { timeBar, &bar },
                                    { timeBeat, &beat },
                                    { timeBeatUnit, &beatUnit },
                                    { timeBeatsPerBar, &beatsPerBar },
                                    { timeBeatsPerMinute, &beatsPerMinute },
                                    LV2_ATOM_OBJECT_QUERY_END };
    lv2_atom_object_query (object, query);

    // Starts from an empty position: whatever this event leaves out becomes unknown instead of
    // keeping its earlier value.
    info.emplace();

    const auto numerator = parser.parseNumericAtom<float> (beatsPerBar);
    const auto denominator = parser.parseNumericAtom<int32_t> (beatUnit);
    // Set only when both halves arrived. The numerator comes as a float and loses its fraction, so
    // 3.5 becomes 3.
    if (numerator.hasValue() && denominator.hasValue())
        info->setTimeSignature (TimeSignature { (int)*numerator, (int)*denominator });

    info->setBpm (parser.parseNumericAtom<float> (beatsPerMinute));
    info->setPpqPosition (parser.parseNumericAtom<double> (beat));
    // A missing speed counts as stopped, and any speed clearly different from zero, even a
    // negative one, as playing.
    info->setIsPlaying (! juce::approximatelyEqual (parser.parseNumericAtom<float> (speed).orFallback (0.0f), 0.0f));
    info->setBarCount (parser.parseNumericAtom<int64_t> (bar));

    // Without a frame both times stay unset, and advance then leaves them alone.
    if (const auto parsed = parser.parseNumericAtom<int64_t> (frame))
    {
        info->setTimeInSamples (*parsed);
        info->setTimeInSeconds ((double)*parsed / sampleRate);
    }
}
} // namespace kivo::lv2
