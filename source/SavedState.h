#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace kivo
{
// The plug-in's saved state: JUCE's binary XML framing around a "PARAMS" document that
// holds the parameter values and, once an editor has stored one, the editor's size.

constexpr const char* savedStateType = "PARAMS";

// The editor's last size, kept in one word so that a width never pairs with another
// writer's height (the state may be restored off the message thread).
struct EditorSize
{
    int32_t width = 0;
    int32_t height = 0;
};
static_assert (std::atomic<EditorSize>::is_always_lock_free);

// The parameters' values and, when it is set, the editor's size.
void writeSavedState (juce::AudioProcessorValueTreeState& parameters, EditorSize editorSize,
                      juce::MemoryBlock& destData);

// What a saved state restores: the tree for the parameters, each value as its parameter
// will hold it, and the editor size (0 x 0 when none was saved).
struct RestoredState
{
    juce::ValueTree tree;
    EditorSize editorSize;
};

// Nothing when the block is not one of ours or its text could harm the parser.
std::optional<RestoredState> readSavedState (const void* data, int sizeInBytes,
                                             juce::AudioProcessorValueTreeState& parameters);
} // namespace kivo
