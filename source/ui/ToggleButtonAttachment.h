#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kivo
{
// Binds a toggle button to a switch parameter. The button follows the parameter when the
// editor's timer calls follow(): nothing listens to the parameter, so host automation never
// runs editor code on the audio thread. A change that comes from the parameter (automation,
// a project load, undo, the host's own view) is only shown on the button, never reported as
// a click, so that what a click does on top (a mode button switching the other modes off)
// happens for the user's clicks alone, and an open editor never changes what the host has set.
class ToggleButtonAttachment final : private juce::Button::Listener
{
public:
    ToggleButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~ToggleButtonAttachment() override;

    // Shows the parameter's value on the button, if it differs.
    void follow();

    std::function<void (bool isOn)> onUserToggle; // after a click has reached the parameter
    std::function<void()> onShown;                // after the button shows a new value

private:
    void buttonClicked (juce::Button*) override;

    juce::RangedAudioParameter& parameter;
    juce::Button& button;

    JUCE_DECLARE_NON_COPYABLE (ToggleButtonAttachment)
};
} // namespace kivo
