/*
 * Turns a count of finished frames into a percentage and redraws a bar or prints a line when it
 * changes.
 */
#include "render/Progress.h"

#include "render/RenderProtocol.h"

#include <algorithm>
#include <iostream>
#include <string>

#include <unistd.h>

namespace
{
constexpr int barWidth = 30;
}

// A total of at least 1 keeps show from dividing by zero for an empty file.
Progress::Progress (juce::int64 totalIn, bool asLinesIn)
    : total (std::max<juce::int64> (1, totalIn))
    , asLines (asLinesIn)
    , onTerminal (! asLinesIn && isatty (2) != 0)
{
}

void Progress::show (juce::int64 done)
{
    const int percent = static_cast<int> (100 * done / total);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    if (asLines)
        std::cout << renderProtocol::progressLine (done) << std::endl;
    if (! onTerminal)
        return;
    // 50 percent fills 15 of the 30 places.
    const int filled = percent * barWidth / 100;
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (barWidth - filled), ' ') << "] " << percent << "%" << std::flush;
}

void Progress::finish()
{
    // The 40 spaces cover the longest bar, 37 characters at 100%.
    if (onTerminal)
        std::cerr << "\r" << std::string (barWidth + 10, ' ') << "\r" << std::flush;
}
