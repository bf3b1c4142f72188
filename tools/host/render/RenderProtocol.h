#pragma once

#include <juce_core/juce_core.h>

// How a batch hears from the `kivo-host render` processes it starts: given `progressOption`,
// a render writes its progress and, at the end, its file's summary as lines on standard
// output; a failure comes on standard error with the prefix every kivo-host failure has.
namespace renderProtocol
{
inline constexpr const char* progressOption = "--progress-lines";
inline constexpr const char* progressPrefix = "progress "; // then the frames done
inline constexpr const char* summaryPrefix = "summary ";   // then FileSummary's JSON on one line
inline constexpr const char* failurePrefix = "kivo-host: ";

inline juce::String progressLine (juce::int64 framesDone) { return progressPrefix + juce::String (framesDone); }
inline juce::String summaryLine (const juce::String& oneLineJson) { return summaryPrefix + oneLineJson; }

// A line as the batch reads it.
struct Line
{
    enum class Kind
    {
        progress,
        summary,
        failure,
        other
    };
    Kind kind = Kind::other;
    juce::String text; // the summary's JSON or the failure's message
    juce::int64 framesDone = 0;
};

inline Line readLine (const juce::String& line)
{
    const auto after = [&line] (const char* prefix) { return line.fromFirstOccurrenceOf (prefix, false, false); };
    if (line.startsWith (progressPrefix))
        return { Line::Kind::progress, {}, after (progressPrefix).getLargeIntValue() };
    if (line.startsWith (summaryPrefix))
        return { Line::Kind::summary, after (summaryPrefix) };
    if (line.startsWith (failurePrefix))
        return { Line::Kind::failure, after (failurePrefix) };
    return {};
}
} // namespace renderProtocol
