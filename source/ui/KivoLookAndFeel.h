#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivo
{
// The editor's dark, flat look: recoloured stock widgets and thin-arc knobs.
class KivoLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    KivoLookAndFeel();
    ~KivoLookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override; // a ValueBox
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Where a knob drawn into (x, y, width, height) puts its arcs and pointer.
    struct KnobGeometry
    {
        juce::Point<float> centre;
        float radius, lineWidth, arcRadius, pointerOuterRadius, pointerInnerRadius;
    };
    static KnobGeometry knobGeometry (int x, int y, int width, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoLookAndFeel)
};
} // namespace kivo
