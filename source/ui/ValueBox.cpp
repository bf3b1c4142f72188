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

// Once the edit box has gone (Return, Escape, a click elsewhere): whether JUCE still counts a
// component of ours as focused depends on how the window got the keyboard, so the keyboard
// goes back whatever JUCE thinks.
void ValueBox::editorAboutToBeHidden (juce::TextEditor* editBox)
{
    juce::Label::editorAboutToBeHidden (editBox);
    juce::MessageManager::callAsync (
        [box = juce::Component::SafePointer<ValueBox> (this)]
        {
            if (box != nullptr && ! box->isBeingEdited())
                box->handKeyboardBack();
        });
}

// The box itself gets the focus when its edit box closes (JUCE hands it to the parent of a
// focused component that goes), and when its window regains the keyboard after losing it
// during an edit. Neither is a wish to type.
void ValueBox::focusGained (FocusChangeType)
{
    if (! isBeingEdited())
        handKeyboardBack();
}

void ValueBox::handKeyboardBack()
{
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
    if (auto* peer = getPeer())
        HostKeyboard::handBack (keyboardBeforeEditing, reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
}
} // namespace kivo
