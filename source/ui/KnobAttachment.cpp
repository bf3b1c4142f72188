#include "KnobAttachment.h"

namespace kivo
{
KnobAttachment::KnobAttachment (juce::RangedAudioParameter& parameterToBind, juce::Slider& knobToBind)
    : parameter (parameterToBind)
    , knob (knobToBind)
{
    auto& p = parameter;
    knob.valueFromTextFunction = [&p] (const juce::String& text)
    { return static_cast<double> (p.convertFrom0to1 (p.getValueForText (text))); };
    knob.textFromValueFunction = [&p] (double value)
    { return p.getText (p.convertTo0to1 (static_cast<float> (value)), 0); };
    knob.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));

    // The knob maps its travel as the parameter does, in the parameter's own precision.
    const auto range = p.getNormalisableRange();
    const auto withEnds = [range] (double start, double end)
    {
        auto r = range;
        r.start = static_cast<float> (start);
        r.end = static_cast<float> (end);
        return r;
    };
    juce::NormalisableRange<double> knobRange {
        static_cast<double> (range.start), static_cast<double> (range.end),
        [withEnds] (double start, double end, double proportion)
        { return static_cast<double> (withEnds (start, end).convertFrom0to1 (static_cast<float> (proportion))); },
        [withEnds] (double start, double end, double value)
        { return static_cast<double> (withEnds (start, end).convertTo0to1 (static_cast<float> (value))); },
        [withEnds] (double start, double end, double value)
        { return static_cast<double> (withEnds (start, end).snapToLegalValue (static_cast<float> (value))); }
    };
    knobRange.interval = range.interval;
    knobRange.skew = range.skew;
    knobRange.symmetricSkew = range.symmetricSkew;
    knob.setNormalisableRange (knobRange);

    follow();
    knob.valueChanged();
    knob.addListener (this);
}

KnobAttachment::~KnobAttachment() { knob.removeListener (this); }

void KnobAttachment::follow()
{
    // Compared with what it last showed, not with the knob's own value, which the knob may
    // have snapped to its interval: a knob that cannot show a value exactly is set once.
    const float value = parameter.getValue();
    if (value == shownValue)
        return;
    shownValue = value;
    const juce::ScopedValueSetter<bool> setting (following, true);
    knob.setValue (parameter.convertFrom0to1 (value), juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (following)
        return;
    const float normalised = parameter.convertTo0to1 (static_cast<float> (knob.getValue()));
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
    shownValue = parameter.getValue();
}
} // namespace kivo
