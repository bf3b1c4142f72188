/*
 * Draws the report as one picture: a header, then three stacked panels with the input's levels,
 * the output's levels and the cut, and one time axis below. drawReport paints these in turn, and
 * plotTop turns a panel's index into the pixel position its helpers share. A plot pixel shows one
 * analysis cell, so the analysis needs at least plotWidth columns and plotHeight rows.
 */
#include "report/ReportImage.h"

#include "report/ReportTexts.h"

#include <algorithm>
#include <cmath>

namespace report
{
namespace
{
const juce::Colour background { 0xff14161a };
const juce::Colour plotBackground { 0xff101216 };
const juce::Colour frameColour { 0xff2a2e36 };
const juce::Colour textDim { 0xff8b919c };
const juce::Colour textBright { 0xffd8dce2 };

constexpr int plotLeft = 72;
constexpr int headerHeight = 64;
constexpr int panelTitleHeight = 22;
constexpr int panelGap = 10;
// One panel takes 22 + 230 + 10 = 262 pixels, so three end at 64 + 3 * 262 = 850 of the image's
// 900. The time axis starts in the last panel's gap and runs on below it.
constexpr int panelHeight = panelTitleHeight + plotHeight + panelGap;
constexpr int scaleLeft = plotLeft + plotWidth + 16;
constexpr int scaleWidth = 14;

constexpr float floorDb = -100.0f; // the spectrograms' darkest level
constexpr float smallestShownCutDb = 0.5f;

struct ColourStop
{
    float position;
    juce::Colour colour;
};

// Positions must rise from 0 to 1, since colourAt divides by the distance between neighbouring
// stops.
const ColourStop levelStops[] { { 0.0f, plotBackground },
                                { 0.4f, juce::Colour (0xff243a63) },
                                { 0.65f, juce::Colour (0xff4c9ef0) },
                                { 0.85f, juce::Colour (0xffe8c447) },
                                { 1.0f, juce::Colour (0xfff7f3e3) } };
const ColourStop cutStops[] { { 0.0f, juce::Colour (0xff4a1f2a) },
                              { 0.4f, juce::Colour (0xffe85b5b) },
                              { 0.75f, juce::Colour (0xffe8c447) },
                              { 1.0f, juce::Colour (0xfffff6d6) } };

template <size_t n>
juce::Colour colourAt (const ColourStop (&stops)[n], float position)
{
    // Clamping gives out-of-range levels a colour too: minus infinity takes the first stop's,
    // values past the top the last one's.
    position = std::clamp (position, 0.0f, 1.0f);
    // The first stop at or above the position ends the segment: 0.5 in levelStops lies between 0.4
    // and 0.65, so it blends (0.5 - 0.4) / 0.25 = 40 % of the way.
    for (size_t i = 1; i < n; ++i)
        if (position <= stops[i].position)
            return stops[i - 1].colour.interpolatedWith (
                stops[i].colour, (position - stops[i - 1].position) / (stops[i].position - stops[i - 1].position));
    return stops[n - 1].colour;
}

// Maps -100 dB to 0 and 0 dB to 1, so -50 dB gives 0.5.
juce::Colour levelColour (float db) { return colourAt (levelStops, (db - floorDb) / -floorDb); }

float cutScaleTopDb (const CutAnalysis& analysis)
{
    float largest = 0.0f;
    for (int c = 0; c < analysis.columns(); ++c)
        for (int r = 0; r < analysis.rows(); ++r)
            largest = std::max (largest, analysis.cutDb (c, r));
    // Rounds up to a multiple of 3 dB, so 7.2 becomes 9. The lower limit keeps slight cuts from
    // reaching the top colours and the callers' divisor above zero; cuts beyond 48 dB share the
    // top colour.
    return std::clamp (std::ceil (largest / 3.0f) * 3.0f, 6.0f, 48.0f);
}

int plotTop (int panel) { return headerHeight + panel * panelHeight + panelTitleHeight; }

template <typename CellColour>
void drawPlot (juce::Graphics& g, int panel, CellColour&& colourOfCell)
{
    juce::Image plot (juce::Image::RGB, plotWidth, plotHeight, true);
    {
        // The enclosing block ends this pixel access before the image is drawn.
        juce::Image::BitmapData pixels (plot, juce::Image::BitmapData::writeOnly);
        // Row 0, the lowest frequency, goes to the bottom pixel line, 229, because image y grows
        // downwards.
        for (int c = 0; c < plotWidth; ++c)
            for (int r = 0; r < plotHeight; ++r)
                pixels.setPixelColour (c, plotHeight - 1 - r, colourOfCell (c, r));
    }
    g.drawImageAt (plot, plotLeft, plotTop (panel));
    g.setColour (frameColour);
    // Lies one pixel outside the plot, so it covers no cell.
    g.drawRect (plotLeft - 1, plotTop (panel) - 1, plotWidth + 2, plotHeight + 2);
}

void drawFrequencyAxis (juce::Graphics& g, int panel)
{
    g.setFont (juce::FontOptions (11.0f));
    for (const double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // Equal frequency ratios take equal distances: 1000 Hz gives ln 50 / ln 1000 = 0.566,
        // which is 130 pixels above the plot's lower edge.
        const double position =
            std::log (hz / CutAnalysis::lowestHz) / std::log (CutAnalysis::highestHz / CutAnalysis::lowestHz);
        const int y = plotTop (panel) + plotHeight - static_cast<int> (std::round (position * plotHeight));
        g.setColour (frameColour);
        g.drawHorizontalLine (y, plotLeft - 6.0f, plotLeft - 1.0f);
        g.setColour (textDim);
        g.drawText (frequencyText (hz), 0, y - 7, plotLeft - 9, 14, juce::Justification::centredRight);
    }
}

// Takes the first listed step that splits the time into at most ten parts: 95 s gives 10 s. Ten
// parts of the 1010-pixel plot are 101 pixels each, wider than the 80-pixel label boxes.
double niceTimeStep (double seconds)
{
    for (const double step :
         { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
        if (seconds / step <= 10.0)
            return step;
    return 7200.0;
}

void drawTimeAxis (juce::Graphics& g, double durationSeconds)
{
    const int y = plotTop (2) + plotHeight + 2;
    const double step = niceTimeStep (durationSeconds);
    g.setFont (juce::FontOptions (11.0f));
    // The small margin keeps the last tick when repeated addition overshoots: 0.1 added three
    // times is slightly more than 0.3. With a duration of zero the loop body never runs, so
    // nothing is divided by it.
    for (double t = 0.0; t <= durationSeconds + 1.0e-9 && durationSeconds > 0.0; t += step)
    {
        const int x = plotLeft + static_cast<int> (std::round (t / durationSeconds * plotWidth));
        g.setColour (frameColour);
        g.drawVerticalLine (x, static_cast<float> (y), y + 5.0f);
        g.setColour (textDim);
        g.drawText (timeText (t), x - 40, y + 6, 80, 14, juce::Justification::centred);
    }
}

template <typename ColourOfValue>
void drawScale (juce::Graphics& g, int panel, float bottomDb, float topDb, const juce::String& unit,
                ColourOfValue&& colourOfValue)
{
    const int top = plotTop (panel);
    for (int y = 0; y < plotHeight; ++y)
    {
        // Dividing by plotHeight - 1 puts topDb on the first line and bottomDb on the last.
        const float db = topDb - (topDb - bottomDb) * static_cast<float> (y) / (plotHeight - 1);
        g.setColour (colourOfValue (db));
        g.fillRect (scaleLeft, top + y, scaleWidth, 1);
    }
    g.setColour (frameColour);
    g.drawRect (scaleLeft - 1, top - 1, scaleWidth + 2, plotHeight + 2);
    g.setColour (textDim);
    g.setFont (juce::FontOptions (11.0f));
    const int textLeft = scaleLeft + scaleWidth + 5;
    g.drawText (juce::String (topDb, 0) + " " + unit, textLeft, top - 2, imageWidth - textLeft, 14,
                juce::Justification::centredLeft);
    g.drawText (juce::String ((topDb + bottomDb) / 2.0f, 0), textLeft, top + plotHeight / 2 - 7, imageWidth - textLeft,
                14, juce::Justification::centredLeft);
    g.drawText (juce::String (bottomDb, 0), textLeft, top + plotHeight - 12, imageWidth - textLeft, 14,
                juce::Justification::centredLeft);
}

juce::String headerLine (const FileSummary& summary)
{
    juce::String line =
        timeText (summary.durationSeconds) + "   " + juce::String (juce::roundToInt (summary.sampleRateHz)) + " Hz   " +
        (summary.channels == 1 ? "mono" : "stereo") + "   peak " + decibelText (summary.peakInDb) + " > " +
        decibelText (summary.peakOutDb) + " dBFS   loudness " + loudnessText (summary.loudnessInLufs) + " > " +
        loudnessText (summary.loudnessOutLufs) + " LUFS";
    // Without a cut the line ends after the loudness.
    if (summary.cut)
        line << "   largest cut " << largestCutText (*summary.cut) << ", " << timeText (summary.cut->largestCutSeconds)
             << "   cut > 1 dB " << percentText (summary.cut->shareOfTimeCutOver1Db) << " of the time";
    return line;
}
} // namespace

juce::Image drawReport (const CutAnalysis& analysis, const FileSummary& summary)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (textBright);
    g.setFont (juce::FontOptions (18.0f));
    g.drawText (juce::File (summary.input).getFileName(), plotLeft, 10, imageWidth - plotLeft - 20, 22,
                juce::Justification::centredLeft);
    g.setColour (textDim);
    g.setFont (juce::FontOptions (12.0f));
    g.drawText (headerLine (summary), plotLeft, 34, imageWidth - plotLeft - 20, 18, juce::Justification::centredLeft);

    // Worked out once for both the cut map and its scale, so a colour means the same cut in each.
    const float cutTopDb = cutScaleTopDb (analysis);
    const juce::String titles[] { "Input", "Output", "Cut: input minus output" };
    for (int panel = 0; panel < 3; ++panel)
    {
        g.setColour (textBright);
        g.setFont (juce::FontOptions (13.0f));
        g.drawText (titles[panel], plotLeft, headerHeight + panel * panelHeight, plotWidth, panelTitleHeight - 4,
                    juce::Justification::bottomLeft);
        drawFrequencyAxis (g, panel);
    }

    drawPlot (g, 0, [&] (int c, int r) { return levelColour (analysis.inputDb (c, r)); });
    drawPlot (g, 1, [&] (int c, int r) { return levelColour (analysis.outputDb (c, r)); });
    drawPlot (g, 2,
              [&] (int c, int r)
              {
                  // Cuts under 0.5 dB take the plot background, because even the lowest cut colour
                  // stands out from it and would tint the map with tiny differences.
                  const float cut = analysis.cutDb (c, r);
                  return cut < smallestShownCutDb ? plotBackground : colourAt (cutStops, cut / cutTopDb);
              });
    // Both level panels share one fixed range, so their colours can be compared directly.
    for (int panel = 0; panel < 2; ++panel)
        drawScale (g, panel, floorDb, 0.0f, "dB", levelColour);
    drawScale (g, 2, 0.0f, cutTopDb, "dB cut",
               [&] (float db)
               { return db < smallestShownCutDb ? plotBackground : colourAt (cutStops, db / cutTopDb); });
    drawTimeAxis (g, summary.durationSeconds);
    return image;
}
} // namespace report
