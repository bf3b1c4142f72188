#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// One thing a user does in an editor. Positions are in the editor's layout at its default
// size and follow the editor's scale when it is larger or smaller.
struct EditorStep
{
    enum class Kind
    {
        resize, // the host makes the editor `width` wide
        click,
        open,  // a click on a value that opens it for typing
        type,  // a click, then `text` typed and Return
        cancel // a click, then `text` typed and Escape
    };
    Kind kind = Kind::click;
    juce::Point<int> position;
    int width = 0;
    juce::String text;
    juce::String description; // as the user wrote it
};

struct EditorSession
{
    double seconds = 2.0;
    bool withAudio = true; // a test signal at the pace of playback, from a thread of its own
    int openings = 1;      // the editor is opened and closed this often within `seconds`
    juce::File screenshot; // of the window, at the end
    // What a user does in the editor, step by step, with the real (XTEST) mouse and keyboard:
    // after each step the command tells whether the keyboard is with the host's window and,
    // if so, whether a key pressed over the editor reaches it.
    std::vector<EditorStep> steps;
    // Then the host's window is hidden this long, as a host hides a closed editor: the
    // command compares the process's activity while the editor shows and while it is hidden.
    double hiddenSeconds = 0.0;
};

// Opens a plug-in's editor in a desktop window (through the VST3 view for a VST3 plug-in)
// as `session` says. Returns an error message or "".
juce::String showEditor (juce::AudioPluginInstance& instance, const EditorSession& session);

// Shows a plug-in's editor in a desktop window while `work` runs on a thread of its own, as a
// host plays with an editor open. Returns an error message or "".
juce::String runWithEditorOpen (juce::AudioPluginInstance& instance, const std::function<void()>& work);

// Call first thing in main: X must know that several threads talk to it.
void prepareX11ForPlugins();
