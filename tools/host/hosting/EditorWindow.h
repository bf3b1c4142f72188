#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

struct EditorSession
{
    double seconds = 2.0;
    bool withAudio = true; // a test signal at the pace of playback, from a thread of its own
    int openings = 1;      // the editor is opened and closed this often within `seconds`
    juce::File screenshot; // of the window, at the end
    // A real mouse click at this position in the editor, then a key pressed over it: the
    // command tells whether the keyboard stayed with the host's window.
    std::optional<juce::Point<int>> click;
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
