/*
 * Draws a batch's state as one line on standard error and returns to its start to draw over it.
 * Bar, speed and time left are all worked out from seconds of audio, not from the number of files,
 * against a clock that starts in the constructor. The width of the last line drawn is kept between
 * calls, so that the next drawing or clearing can blank all of it.
 */
#include "batch/BatchProgress.h"

#include <cmath>
#include <iostream>
#include <string>

namespace
{
constexpr int barWidth = 24;

// The total picks the unit for both figures: 1800 of 7200 s gives "0.50/2.00 h", 90 of 600 s gives
// "1.5/10.0 min".
juce::String audioAmount (double seconds, double totalSeconds)
{
    if (totalSeconds >= 3600.0)
        return juce::String (seconds / 3600.0, 2) + "/" + juce::String (totalSeconds / 3600.0, 2) + " h";
    return juce::String (seconds / 60.0, 1) + "/" + juce::String (totalSeconds / 60.0, 1) + " min";
}

// 65 s gives "1:05" and 3725 s "1:02:05". Negative values, as when more audio is done than the
// total, count as 0.
juce::String clockText (double seconds)
{
    const auto whole = static_cast<juce::int64> (std::max (0.0, std::round (seconds)));
    const auto minutes = juce::String (whole / 60 % 60), secs = juce::String (whole % 60).paddedLeft ('0', 2);
    return whole >= 3600 ? juce::String (whole / 3600) + ":" + minutes.paddedLeft ('0', 2) + ":" + secs
                         : minutes + ":" + secs;
}
} // namespace

BatchProgress::BatchProgress (int files, double audioSeconds, bool visibleIn)
    : totalFiles (files)
    , totalAudioSeconds (audioSeconds)
    , visible (visibleIn)
    , startTicks (juce::Time::getHighResolutionTicks())
{
}

void BatchProgress::show (int filesDone, double audioSecondsDone)
{
    if (! visible)
        return;
    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double share = totalAudioSeconds > 0.0 ? std::min (1.0, audioSecondsDone / totalAudioSeconds) : 0.0;
    // Rounds down, so the bar is full only at a share of 1: 0.99 * 24 = 23.76 fills 23.
    const int filled = static_cast<int> (share * barWidth);
    const double speed = elapsed > 0.0 ? audioSecondsDone / elapsed : 0.0;

    juce::String line = "[" + juce::String::repeatedString ("#", filled) +
                        juce::String::repeatedString (" ", barWidth - filled) + "] " + juce::String (filesDone) + "/" +
                        juce::String (totalFiles) + " files  " + audioAmount (audioSecondsDone, totalAudioSeconds) +
                        " audio";
    if (speed > 0.0)
        line << "  " << juce::String (speed, 1) << "x real time  "
             << clockText ((totalAudioSeconds - audioSecondsDone) / speed) << " left";
    const auto text = line.toStdString();
    // A shorter line is padded to cover the old one: 76 characters after 80 get 4 spaces. The
    // widths are unsigned, so they are compared before subtracting.
    std::cerr << "\r" << text << std::string (shownWidth > text.size() ? shownWidth - text.size() : 0, ' ')
              << std::flush;
    shownWidth = text.size();
}

void BatchProgress::clear()
{
    if (visible && shownWidth > 0)
        std::cerr << "\r" << std::string (shownWidth, ' ') << "\r" << std::flush;
    shownWidth = 0;
}
