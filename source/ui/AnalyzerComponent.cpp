/*
 * Draws the spectrum display in layers, each over the last: background, grid, slot regions,
 * curves, gain-reduction bars and border. The grid, the slots and the bars place frequencies
 * through freqToX, while the curves step evenly across the width, which lines up because the bands
 * are evenly spaced on the same logarithmic scale. Slot state and levels are read from the
 * processor afresh on each paint, and setLive tells the processor when the display opens and
 * closes.
 */
#include "AnalyzerComponent.h"

#include "Palette.h"
#include "Scaling.h"

#include <algorithm>
#include <cmath>

namespace kivo
{
namespace
{
const juce::Colour gridLine { 0xff1c1f26 };
const juce::Colour gridText { 0x738b919c };
} // namespace

// Opaque means JUCE doesn't draw what lies behind this component, so paint has to fill the whole
// area first.
AnalyzerComponent::AnalyzerComponent (KivoAudioProcessor& processor) : processorRef (processor) { setOpaque (true); }

// Closes a display that is still live, so the processor isn't left with one counted as open.
AnalyzerComponent::~AnalyzerComponent() { setLive (false); }

void AnalyzerComponent::setLive (bool shouldBeLive) noexcept
{
    // Repeated calls with the same value stop here, which keeps displayOpened and displayClosed
    // strictly paired.
    if (shouldBeLive == live)
        return;
    live = shouldBeLive;
    if (live)
        processorRef.displayOpened();
    else
        processorRef.displayClosed();
}

float AnalyzerComponent::freqToX (float hz, float width) noexcept
{
    // 6.9077554 is ln (20000 / 20), the whole range. 200 Hz gives ln 10, a third of that, so x =
    // 200 at a width of 600. Frequencies above 20 kHz aren't clamped and land beyond the right
    // edge.
    return std::log (std::max (hz, 20.0f) / 20.0f) * width / 6.9077554f;
}

float AnalyzerComponent::levelToY (float db, float height) noexcept
{
    // The range spans 102 dB, from +6 down to -96, and t is the distance below the top as a
    // negative number. At -45 dB t is -51, which puts y at half the height.
    const float t = db < -96.0f ? -102.0f : std::min (db, 6.0f) - 6.0f;
    return t * height / -102.0f;
}

void AnalyzerComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.fillAll (ui::displayBackground);
    paintGrid (g, w, h);
    paintSlotRegions (g, w, h);
    paintCurves (g, w, h);
    paintGainReduction (g, w);

    g.setColour (ui::panelStroke);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
}

void AnalyzerComponent::paintGrid (juce::Graphics& g, float w, float h) const
{
    const float s = scale;
    g.setFont (juce::FontOptions (9.5f * s, juce::Font::plain));

    for (const int db : { -12, -24, -36, -48, -60, -72, -84 })
    {
        const float y = levelToY (static_cast<float> (db), h);
        g.setColour (gridLine);
        if (w > 0.0f)
            g.drawHorizontalLine (static_cast<int> (y), 0.0f, w);
        g.setColour (gridText);
        g.drawText (juce::String (db), ui::truncatedRect (4.0f * s, y - 11.0f * s, 30.0f * s, 10.0f * s),
                    juce::Justification::left, true);
    }

    for (const int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = freqToX (static_cast<float> (hz), w);
        g.setColour (gridLine);
        if (h > 0.0f)
            g.drawVerticalLine (static_cast<int> (x), 0.0f, h);
        g.setColour (gridText);
        // Integer division is exact for the values listed; 1500 would be labelled 1k.
        const auto label = hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
        g.drawText (label, ui::truncatedRect (x + 3.0f * s, h - 13.0f * s, 34.0f * s, 11.0f * s),
                    juce::Justification::left, true);
    }
}

void AnalyzerComponent::paintSlotRegions (juce::Graphics& g, float w, float h) const
{
    const float s = scale;
    for (int k = 0; k < numSlots; ++k)
    {
        const auto& status = processorRef.getSlotStatus (k);
        if (! status.enabled.load())
            continue;
        const auto colour = colourForSlot (k);
        const float xl = freqToX (status.lowHz.load(), w);
        const float xh = freqToX (status.highHz.load(), w);

        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x17)));
        g.fillRect (juce::Rectangle<float> (xl, 0.0f, xh - xl, h));
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x66)));
        if (h > 0.0f)
        {
            g.drawVerticalLine (static_cast<int> (xl), 0.0f, h);
            g.drawVerticalLine (static_cast<int> (xh), 0.0f, h);
        }
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (juce::FontOptions (10.0f * s, juce::Font::bold));
        g.drawText (juce::String (k + 1), ui::truncatedRect (xl + 4.0f * s, 3.0f * s, 20.0f * s, 11.0f * s),
                    juce::Justification::left, true);
    }
}

void AnalyzerComponent::paintCurves (juce::Graphics& g, float w, float h)
{
    // Both curves from the same frame, copied before anything is built.
    processorRef.copyDisplayLevels (inputBandCopy, outputBandCopy);

    // Band k sits at the x of its geometric centre frequency.
    const auto curve = [w, h] (const float* levels)
    {
        juce::Path p;
        // The first point is band 0 by the loop's formula: (0 + 0.5) / 80 = 0.00625 of the width.
        p.startNewSubPath (0.00625f * w, levelToY (levels[0], h));
        for (int k = 1; k < numDisplayBands; ++k)
            p.lineTo ((static_cast<float> (k) + 0.5f) / 80.0f * w, levelToY (levels[k], h));
        return p;
    };

    const auto input = curve (inputBandCopy);
    auto fill = input;
    // The outline runs from the last band to the bottom right corner, along the bottom edge and
    // back up to band 0. It is a copy, so the stroke drawn from input below doesn't trace these
    // closing edges.
    fill.lineTo (w, h);
    fill.lineTo (0.0f, h);
    fill.closeSubPath();
    g.setColour (juce::Colour (0x386b7280));
    g.fillPath (fill);
    g.setColour (juce::Colour (0x999aa2af));
    g.strokePath (input, juce::PathStrokeType (1.2f));

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.strokePath (curve (outputBandCopy), juce::PathStrokeType (1.5f));
}

void AnalyzerComponent::paintGainReduction (juce::Graphics& g, float w) const
{
    const float s = scale;
    for (int k = 0; k < numSlots; ++k)
    {
        const auto& status = processorRef.getSlotStatus (k);
        const float reductionDb = status.gainReductionDb.load();
        // Written as a negated >= so that NaN is skipped too, along with reductions too small to
        // see.
        if (! status.enabled.load() || ! (reductionDb >= 0.2f))
            continue;
        g.setColour (colourForSlot (k).withAlpha (static_cast<juce::uint8> (0xe6)));
        const float x = freqToX (status.centreHz.load(), w);
        // Reduction is a positive number of dB, drawn at 4 pixels per dB times the scale: 6 dB at
        // scale 1 is a bar 24 pixels long, centred on the slot's frequency.
        g.fillRect (juce::Rectangle<float> (x - 1.5f * s, 0.0f, 3.0f * s, 4.0f * reductionDb * s));
    }
}
} // namespace kivo
