#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivo
{
// The spectrum display: level and frequency grids, the enabled slots' bands, the input
// spectrum (filled grey), the output spectrum (white line) and each slot's gain reduction
// as a bar hanging from the top edge.
class AnalyzerComponent final : public juce::Component
{
public:
    explicit AnalyzerComponent (KivoAudioProcessor& processor);
    ~AnalyzerComponent() override;

    void paint (juce::Graphics& g) override;

    // While live, the processor works out the levels this display draws (the editor makes it
    // live while it is on screen).
    void setLive (bool shouldBeLive) noexcept;

    // 20 Hz (and below) at x = 0, 20 kHz at x = width, logarithmic in between.
    static float freqToX (float hz, float width) noexcept;
    // +6 dB at the top, -96 dB (and below) at the bottom.
    static float levelToY (float db, float height) noexcept;

    float scale = 1.0f; // set by the editor before each layout

private:
    void paintGrid (juce::Graphics& g, float w, float h) const;
    void paintSlotRegions (juce::Graphics& g, float w, float h) const;
    void paintCurves (juce::Graphics& g, float w, float h);
    void paintGainReduction (juce::Graphics& g, float w) const;

    KivoAudioProcessor& processorRef;
    bool live = false;
    float inputBandCopy[numDisplayBands] {};
    float outputBandCopy[numDisplayBands] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerComponent)
};
} // namespace kivo
