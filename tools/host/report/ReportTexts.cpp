/*
 * Turns numbers into short display texts, with fixed texts for silence, a missing loudness and a
 * negligible cut.
 */
#include "report/ReportTexts.h"

#include <cmath>

namespace report
{
juce::String frequencyText (double hz)
{
    // One decimal is asked for only below 10 kHz and off a whole kilohertz: 6300 gives 6.3 kHz,
    // 2000 gives 2 kHz.
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz >= 10000.0 || std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String timeText (double seconds)
{
    // Rounding to tenths before splitting lets the carry reach the minutes: 59.96 s becomes 600
    // tenths and reads 1:00.0, not 60.0 s.
    const auto tenths = static_cast<juce::int64> (std::round (seconds * 10.0));
    const auto wholeSeconds = tenths / 10;
    const auto hours = wholeSeconds / 3600, minutes = wholeSeconds / 60 % 60, secs = wholeSeconds % 60;
    const auto fraction = "." + juce::String (tenths % 10);
    // From one hour on the tenths are dropped: 3725.4 s reads 1:02:05.
    if (hours > 0)
        return juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":" +
               juce::String (secs).paddedLeft ('0', 2);
    if (minutes > 0)
        return juce::String (minutes) + ":" + juce::String (secs).paddedLeft ('0', 2) + fraction;
    return juce::String (secs) + fraction + " s";
}

// The limit lies just above the -200 that FileSummary's peaks start at, so that value reads as
// -inf.
juce::String decibelText (double db) { return db <= -199.0 ? "-inf" : juce::String (db, 1); }

juce::String loudnessText (const std::optional<double>& lufs) { return lufs ? juce::String (*lufs, 1) : "-"; }

juce::String percentText (double share) { return juce::String (juce::roundToInt (100.0 * share)) + " %"; }

juce::String largestCutText (const CutAnalysis::Summary& cut)
{
    // Anything smaller would round to 0.0 dB at one decimal.
    if (cut.largestCutDb < 0.05)
        return "none";
    return juce::String (cut.largestCutDb, 1) + " dB at " + frequencyText (cut.largestCutHz);
}
} // namespace report
