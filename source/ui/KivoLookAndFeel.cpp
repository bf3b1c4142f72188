/*
 * Gives the editor its colours, fonts and knob drawing. The constructor registers default colours
 * that widgets using this look fall back to when they have none of their own. When a slider builds
 * its text box, the stock look supplies alignment and colours and the result is moved onto a
 * ValueBox. When a slider paints, drawRotarySlider takes its measurements from knobGeometry, which
 * depends on nothing but the rectangle passed in.
 */
#include "KivoLookAndFeel.h"

#include "Palette.h"
#include "ValueBox.h"

namespace kivo
{
KivoLookAndFeel::KivoLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, ui::textDim);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, ui::textDim);
    setColour (juce::TextButton::buttonColourId, ui::buttonFace);
    setColour (juce::TextButton::textColourOffId, ui::textDim);
    setColour (juce::TextButton::textColourOnId, ui::buttonTextOn);
    setColour (juce::PopupMenu::backgroundColourId, ui::panel);
}

KivoLookAndFeel::~KivoLookAndFeel() = default;

// Scales with the button but stops at 8: a height of 22 gives 11.44, while 15 would give 7.8 and
// so gets 8.
juce::Font KivoLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (
        juce::FontOptions (std::max (0.52f * static_cast<float> (buttonHeight), 8.0f), juce::Font::bold));
}

juce::Font KivoLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

// The stock label exists just to be read and is deleted on return. The slider takes ownership of
// the returned box, hence the release.
juce::Label* KivoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The stock box's look, on a box of ours.
    const std::unique_ptr<juce::Label> stock (LookAndFeel_V4::createSliderTextBox (slider));
    auto box = std::make_unique<ValueBox>();
    box->setJustificationType (stock->getJustificationType());
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    const int colourIds[] {
        juce::Label::textColourId,          juce::Label::backgroundColourId,      juce::Label::outlineColourId,
        juce::TextEditor::textColourId,     juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
        juce::TextEditor::highlightColourId
    };
    // Colours the stock label does not set itself are skipped, so that the box keeps falling back
    // to the look and feel for them.
    for (const int id : colourIds)
        if (stock->isColourSpecified (id))
            box->setColour (id, stock->findColour (id));
    return box.release();
}

KivoLookAndFeel::KnobGeometry KivoLookAndFeel::knobGeometry (int x, int y, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    const float radius = std::min (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const float lineWidth = std::max (radius * 0.14f, 2.4f);
    const float arcRadius = radius - lineWidth * 0.5f;
    return { bounds.getCentre(), radius, lineWidth, arcRadius, arcRadius - 1.2f * lineWidth, 0.45f * arcRadius };
}

void KivoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto k = knobGeometry (x, y, width, height);
    // With start 1.2 pi and end 2.8 pi, a sliderPos of 0.5 gives 2 pi, which points straight up.
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float alphaFactor = slider.isEnabled() ? 1.0f : 0.35f;
    const juce::PathStrokeType stroke (k.lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (k.centre.x, k.centre.y, k.arcRadius, k.arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle,
                         true);
    g.setColour (ui::panelStroke.withMultipliedAlpha (alphaFactor));
    g.strokePath (track, stroke);

    juce::Path value;
    value.addCentredArc (k.centre.x, k.centre.y, k.arcRadius, k.arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withMultipliedAlpha (alphaFactor));
    g.strokePath (value, stroke);

    // Angles run clockwise from the top, as in addCentredArc, so x takes the sine and y the
    // negated cosine.
    const auto pointAt = [&k, toAngle] (float rho)
    { return juce::Point<float> (k.centre.x + rho * std::sin (toAngle), k.centre.y - rho * std::cos (toAngle)); };
    juce::Path pointer;
    pointer.startNewSubPath (pointAt (k.pointerOuterRadius));
    pointer.lineTo (pointAt (k.pointerInnerRadius));
    g.setColour (ui::textBright.withMultipliedAlpha (alphaFactor));
    g.strokePath (pointer, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace kivo
