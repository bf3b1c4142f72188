#pragma once

#include "HostKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivo
{
// A knob's value under it, which a click opens for typing. Only its edit box takes the
// keyboard, and only while it is open: Return applies what was typed, Escape drops it, a click
// anywhere else applies it too, and the keyboard goes back to the host's window that had it.
// The mouse wheel turns the knob, not the box.
class ValueBox final : public juce::Label
{
public:
    ValueBox();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden (juce::TextEditor* editBox) override;
    void focusGained (FocusChangeType cause) override;
    void handKeyboardBack();

    HostKeyboard::Holder keyboardBeforeEditing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
} // namespace kivo
