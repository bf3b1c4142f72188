#pragma once

// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

namespace kivo::lv2
{
enum class PortKind
{
    seqInput,
    seqOutput,
    latencyOutput,
    freeWheelingInput,
    enabledInput,
    numKinds
};

// The plug-in's ports in order: audio inputs, audio outputs, the fixed ports above, a control
// port per parameter, then the plug-in's output control ports (meters). Saved sessions and
// scripts address ports by these indices: the order must not change.
struct PortIndices
{
    int numInputs = 0, numOutputs = 0, numParameters = 0, numOutputControls = 0;

    int forAudioInput (int channel) const noexcept { return channel; }
    int forAudioOutput (int channel) const noexcept { return numInputs + channel; }
    int endOfAudio() const noexcept { return numInputs + numOutputs; }
    int forKind (PortKind kind) const noexcept { return endOfAudio() + (int)kind; }
    int forParameter (int parameterIndex) const noexcept { return forKind (PortKind::numKinds) + parameterIndex; }
    int forOutputControl (int outputIndex) const noexcept { return forParameter (numParameters) + outputIndex; }
};
} // namespace kivo::lv2
