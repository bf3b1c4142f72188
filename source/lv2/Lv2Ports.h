/*
 * Keeps the pointers the host connects and gives the rest of the plug-in typed access to them.
 * connect() sorts each pointer by its port index; the readers and writers then work straight on
 * host memory during a run. Control and atom ports may stay null and are checked where they are
 * used.
 */
#pragma once

#include "Lv2Juce.h"
#include "Lv2PortIndices.h"

#include <vector>

namespace kivo::lv2
{
// Where the host connected each port. A host that knows only control ports (lv2apply,
// ffmpeg) leaves the atom ports unconnected.
class Ports
{
public:
    Ports (LV2_URID_Map map, PortIndices indices);

    void connect (int port, void* data);

    template <typename Callback>
    void forEachInputEvent (Callback&& callback)
    {
        if (inputData != nullptr && inputData->atom.type == atomSequence)
            for (const auto* event :
                 juce::lv2_shared::SequenceIterator { juce::lv2_shared::SequenceWithSize { inputData } })
                callback (event);
    }

    bool canWrite() const noexcept { return outputData != nullptr; }
    // Call only when canWrite() is true, and before anything is forged in a run: the capacity is
    // read from the sequence's own size field, which the host sets beforehand.
    void prepareToWrite();

    void writeLatency (int samples) const noexcept
    {
        if (latency != nullptr)
            *latency = (float)samples;
    }

    // Null until connected, and the caller adds its section's offset to it.
    const float* audioInput (int channel) const noexcept
    {
        return audioBuffers[(size_t)indices.forAudioInput (channel)];
    }
    float* audioOutput (int channel) const noexcept { return audioBuffers[(size_t)indices.forAudioOutput (channel)]; }

    bool isFreeWheeling() const noexcept { return freeWheeling != nullptr && *freeWheeling > 0.5f; }
    // An unconnected port counts as enabled, the default that dsp.ttl declares.
    bool isEnabled() const noexcept { return enabled == nullptr || *enabled > 0.5f; }

    // The value the host gave a parameter's port, or nothing while it is not connected.
    juce::Optional<float> parameterPortValue (size_t parameterIndex) const noexcept
    {
        if (const auto* port = parameterPorts[parameterIndex])
            return *port;
        return {};
    }

    void writeOutputControl (size_t outputIndex, float value) const noexcept
    {
        if (auto* port = outputControlPorts[outputIndex])
            *port = value;
    }

    juce::lv2_shared::AtomForge forge;
    const PortIndices indices;

private:
    const LV2_Atom_Sequence* inputData = nullptr;
    LV2_Atom_Sequence* outputData = nullptr;
    float* latency = nullptr;
    float* freeWheeling = nullptr;
    float* enabled = nullptr;
    std::vector<float*> audioBuffers;
    std::vector<const float*> parameterPorts;
    std::vector<float*> outputControlPorts;
    const LV2_URID atomSequence;
};
} // namespace kivo::lv2
