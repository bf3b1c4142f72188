#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kivo
{
namespace ui
{
const juce::Colour background { 0xff14161a };
const juce::Colour panel { 0xff1b1e24 };
const juce::Colour panelStroke { 0xff2a2e36 };
const juce::Colour textDim { 0xff8b919c };
const juce::Colour textBright { 0xffd8dce2 };
const juce::Colour bezel { 0xffff7b7b };
const juce::Colour buttonFace { 0xff23272f };
const juce::Colour buttonTextOn { 0xff101216 };
const juce::Colour displayBackground { 0xff101216 }; // spectrum display and meters
const juce::Colour contentFill { 0xff1a1a1a };       // inside the frame of the content area
} // namespace ui

// The colour that marks a slot everywhere in the editor.
inline juce::Colour colourForSlot (int slotIndex)
{
    static const juce::Colour colours[] { juce::Colour (0xff4c9ef0), juce::Colour (0xff53c97b),
                                          juce::Colour (0xffe8c447), juce::Colour (0xffe85b5b) };
    return colours[slotIndex & 3];
}
} // namespace kivo
