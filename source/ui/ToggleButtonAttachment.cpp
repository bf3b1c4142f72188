/*
 * Keeps a button and its switch parameter equal in both directions: follow() copies the parameter
 * to the button without a click notification, and buttonClicked() copies the button to the
 * parameter.
 */
#include "ToggleButtonAttachment.h"

namespace kivo
{
ToggleButtonAttachment::ToggleButtonAttachment (juce::RangedAudioParameter& parameterToBind, juce::Button& buttonToBind)
    : parameter (parameterToBind)
    , button (buttonToBind)
{
    button.setToggleState (parameter.getValue() >= 0.5f, juce::dontSendNotification);
    button.addListener (this);
}

ToggleButtonAttachment::~ToggleButtonAttachment() { button.removeListener (this); }

void ToggleButtonAttachment::follow()
{
    const bool isOn = parameter.getValue() >= 0.5f;
    if (isOn == button.getToggleState())
        return;
    button.setToggleState (isOn, juce::dontSendNotification);
    if (onShown != nullptr)
        onShown();
}

void ToggleButtonAttachment::buttonClicked (juce::Button*)
{
    const bool isOn = button.getToggleState();
    const float value = isOn ? 1.0f : 0.0f;
    // With the value already there, the host gets no empty gesture, but onUserToggle still runs,
    // because the click itself happened.
    if (parameter.getValue() != value)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    }
    if (onUserToggle != nullptr)
        onUserToggle (isOn);
}
} // namespace kivo
