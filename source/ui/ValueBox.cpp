#include "ValueBox.h"

namespace kivo
{
ValueBox::ValueBox()
{
    // The click opens the edit box on release; a press alone changes nothing.
    setMouseClickGrabsKeyboardFocus (false);
}

std::unique_ptr<juce::AccessibilityHandler> ValueBox::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this); // the knob speaks for its value
}

juce::TextEditor* ValueBox::createEditorComponent()
{
    keyboardBeforeEditing = HostKeyboard::holder(); // before the edit box takes it
    return juce::Label::createEditorComponent();
}

// The box itself gets the focus when its edit box closes (JUCE hands it to the parent of a
// focused component that goes), and when its window regains the keyboard after losing it
// during an edit. Neither is a wish to type: the keyboard goes back to the host.
void ValueBox::focusGained (FocusChangeType)
{
    if (isBeingEdited())
        return;
    giveAwayKeyboardFocus();
    if (auto* peer = getPeer())
        HostKeyboard::handBack (keyboardBeforeEditing, reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
    keyboardBeforeEditing = {};
}
} // namespace kivo
