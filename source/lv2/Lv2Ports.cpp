// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2Ports.h"

namespace kivo::lv2
{
Ports::Ports (LV2_URID_Map map, PortIndices indicesToUse)
    : forge (map)
    , indices (indicesToUse)
    , audioBuffers ((size_t)indices.endOfAudio(), nullptr)
    , parameterPorts ((size_t)indices.numParameters, nullptr)
    , outputControlPorts ((size_t)indices.numOutputControls, nullptr)
    , atomSequence (map.map (map.handle, LV2_ATOM__Sequence))
{
}

// The pointers take the types the bundle declares for each port.
void Ports::connect (int port, void* data)
{
    if (port == indices.forKind (PortKind::seqInput))
        inputData = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == indices.forKind (PortKind::seqOutput))
        outputData = static_cast<LV2_Atom_Sequence*> (data);
    else if (port == indices.forKind (PortKind::latencyOutput))
        latency = static_cast<float*> (data);
    else if (port == indices.forKind (PortKind::freeWheelingInput))
        freeWheeling = static_cast<float*> (data);
    else if (port == indices.forKind (PortKind::enabledInput))
        enabled = static_cast<float*> (data);
    else if (juce::isPositiveAndBelow (port, indices.endOfAudio()))
        audioBuffers[(size_t)port] = static_cast<float*> (data);
    else if (const auto parameter = port - indices.forParameter (0);
             juce::isPositiveAndBelow (parameter, indices.numParameters))
        parameterPorts[(size_t)parameter] = static_cast<const float*> (data);
    else if (const auto output = port - indices.forOutputControl (0);
             juce::isPositiveAndBelow (output, indices.numOutputControls))
        outputControlPorts[(size_t)output] = static_cast<float*> (data);
    else
        jassertfalse; // a port the bundle does not declare
}

void Ports::prepareToWrite() { forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size); }
} // namespace kivo::lv2
