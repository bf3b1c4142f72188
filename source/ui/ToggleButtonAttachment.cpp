#include "ToggleButtonAttachment.h"

ToggleButtonAttachment::ToggleButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& buttonToBind)
    : button (buttonToBind)
    , attachment (
          parameter, [this] (float plainValue) { show (plainValue); }, nullptr)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

ToggleButtonAttachment::~ToggleButtonAttachment() { button.removeListener (this); }

void ToggleButtonAttachment::show (float plainValue)
{
    button.setToggleState (plainValue >= 0.5f, juce::dontSendNotification);
    if (onShown != nullptr)
        onShown();
}

void ToggleButtonAttachment::buttonClicked (juce::Button*)
{
    const bool isOn = button.getToggleState();
    attachment.setValueAsCompleteGesture (isOn ? 1.0f : 0.0f);
    if (onUserToggle != nullptr)
        onUserToggle (isOn);
}
