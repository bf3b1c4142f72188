#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kivo
{
// Binds a knob to a parameter: its range, texts and default, and the user's gestures. The
// knob follows the parameter when the editor's timer calls follow(): nothing listens to the
// parameter, so host automation never runs editor code on the audio thread.
class KnobAttachment final : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& knob);
    ~KnobAttachment() override;

    // Shows the parameter's value on the knob, if it differs.
    void follow();

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }

    juce::RangedAudioParameter& parameter;
    juce::Slider& knob;
    bool following = false;   // the knob is being set to the parameter's value
    float shownValue = -1.0f; // the parameter's value (0 .. 1) the knob last showed

    JUCE_DECLARE_NON_COPYABLE (KnobAttachment)
};
} // namespace kivo
