#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kivo
{
// Editor lengths are design values for a window 1040 pixels wide, times the editor's scale.
namespace ui
{
// A design length at `scale`, rounded to whole pixels (layout).
inline int scaled (float designPixels, float scale) { return juce::roundToInt (designPixels * scale); }

// A rectangle from scaled lengths, each truncated to whole pixels (text boxes).
inline juce::Rectangle<int> truncatedRect (float x, float y, float w, float h)
{
    return { static_cast<int> (x), static_cast<int> (y), static_cast<int> (w), static_cast<int> (h) };
}
} // namespace ui
} // namespace kivo
