// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2PluginInstance.h"

#include "Lv2Uris.h"

#include <cmath>

namespace kivo::lv2
{
namespace
{
PortIndices portIndicesFor (juce::AudioProcessor& processor, size_t numParameters)
{
    return { processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), (int)numParameters,
             (int)outputPortsOf (processor).size() };
}
} // namespace

PluginInstance::PluginInstance (double sampleRate, int64_t maxBlockSize, LV2_URID_Map mapToUse)
    : uridMap (mapToUse)
    , ports (uridMap, portIndicesFor (*processor, parameters.size()))
    , playHead (uridMap, sampleRate)
    , programKey (map (programUri()))
    , stateKey (map (stateUri()))
    , atomInt (map (LV2_ATOM__Int))
    , atomString (map (LV2_ATOM__String))
    , midiEvent (map (LV2_MIDI__MidiEvent))
    , stateChanged (map (LV2_STATE__StateChanged))
{
    processor->addListener (this);
    processor->setPlayHead (&playHead);
    preparedBlockSize = (int)juce::jlimit ((int64_t)1, largestPreparedBlock, maxBlockSize);
    prepare (sampleRate, preparedBlockSize);
}

PluginInstance::~PluginInstance() { processor->removeListener (this); }

std::unique_ptr<juce::AudioProcessor> PluginInstance::createProcessor()
{
    auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    processor->enableAllBuses();
    return processor;
}

void PluginInstance::run (uint32_t numSamples)
{
    midi.clear();
    playHead.invalidate();

    ports.forEachInputEvent (
        [&] (const LV2_Atom_Event* event)
        {
            struct Callback
            {
                void setParameter (LV2_URID property, float value) const noexcept
                {
                    self.parameters.setValueFromHost (property, value);
                }
                // A host has no gestures to tell a plug-in.
                void gesture (LV2_URID, bool) const noexcept {}

                PluginInstance& self;
            };
            patchSetHelper.processPatchSet (event, Callback { *this });
            playHead.readNewInfo (event);

            if (event->body.type == midiEvent)
                midi.addEvent (event + 1, static_cast<int> (event->body.size), static_cast<int> (event->time.frames));
        });

    applyParameterPorts();
    processor->setNonRealtime (ports.isFreeWheeling());
    outputMidi.clear();

    for (uint32_t done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, (uint32_t)preparedBlockSize);
        processSection (done, length);
        playHead.advance (length);
        done += length;
    }

    writeOutputs();
}

// Meters, latency, and the messages a host that connects the atom output reads. The parameters
// are control ports, which belong to the host: a change the plug-in makes itself reaches the
// host through the UI's port writes, not through messages.
void PluginInstance::writeOutputs()
{
    if (auto* extensions = extensionsOf (*processor))
        for (int i = 0; i < ports.indices.numOutputControls; ++i)
            ports.writeOutputControl ((size_t)i, extensions->getLV2OutputPortValue (i));

    ports.writeLatency (processor->getLatencySamples());

    if (! ports.canWrite())
        return;

    ports.prepareToWrite();
    auto* forge = ports.forge.get();
    juce::lv2_shared::SequenceFrame sequence { forge, (uint32_t)0 };

    if (shouldSendStateChange.exchange (false))
    {
        lv2_atom_forge_frame_time (forge, 0);
        juce::lv2_shared::ObjectFrame { forge, (uint32_t)0, stateChanged };
    }

    for (const auto meta : outputMidi)
    {
        const auto bytes = static_cast<uint32_t> (meta.numBytes);
        lv2_atom_forge_frame_time (forge, meta.samplePosition);
        lv2_atom_forge_atom (forge, bytes, midiEvent);
        lv2_atom_forge_write (forge, meta.data, bytes);
    }
}

LV2_State_Status PluginInstance::store (LV2_State_Store_Function storeFn, LV2_State_Handle handle)
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    storeFn (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
             LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    return LV2_STATE_SUCCESS;
}

LV2_State_Status PluginInstance::retrieve (LV2_State_Retrieve_Function retrieveFn, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;

    // A preset that names one of the processor's programs.
    const auto* programData = retrieveFn (handle, programKey, &size, &type, &flags);
    if (programData != nullptr && type == atomInt && size == sizeof (int32_t))
    {
        processor->setCurrentProgram (juce::readUnaligned<int32_t> (programData));
        holdStateUntilPortsMove();
        return LV2_STATE_SUCCESS;
    }

    const auto* data = retrieveFn (handle, stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (static_cast<const char*> (data), size));
    processor->setStateInformation (block.getData(), (int)block.getSize());
    holdStateUntilPortsMove();
    return LV2_STATE_SUCCESS;
}

std::unique_ptr<juce::AudioProcessorEditor> PluginInstance::createEditor()
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditorIfNeeded());
}

// A port's value reaches its parameter when the host changes it, at the start of the run. A
// restored state keeps its values until a port moves from where the restore found it: a host
// may restore a state whose values its ports do not carry (a session saved before the
// parameters were ports), and may set its ports before the restore or after it. (Restoring is
// never concurrent with run.)
void PluginInstance::holdStateUntilPortsMove() noexcept
{
    for (size_t i = 0; i < lastPortValues.size(); ++i)
        lastPortValues[i] = ports.parameterPortValue (i).orFallback (std::numeric_limits<float>::quiet_NaN());
    adoptUnseenPorts = true;
}

void PluginInstance::applyParameterPorts() noexcept
{
    const auto adoptUnseen = std::exchange (adoptUnseenPorts, false);

    for (size_t i = 0; i < lastPortValues.size(); ++i)
    {
        const auto value = ports.parameterPortValue (i);
        if (! value.hasValue() || ! std::isfinite (*value) || juce::exactlyEqual (*value, lastPortValues[i]))
            continue;

        const auto unseen = std::isnan (lastPortValues[i]);
        lastPortValues[i] = *value;
        if (! (adoptUnseen && unseen))
            parameters.setValueFromPort (i, *value);
    }
}

void PluginInstance::processSection (uint32_t offset, uint32_t length)
{
    audio.setSize (audio.getNumChannels(), static_cast<int> (length), true, false, true);
    sectionMidi.clear();
    sectionMidi.addEvents (midi, (int)offset, (int)length, -(int)offset);

    for (int i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
        audio.copyFrom (i, 0, ports.audioInput (i) + offset, (int)length);

    // No lock around the processor: nothing in this plug-in suspends processing (which is what
    // JUCE's callback lock is for), and LV2 hosts never restore a state during run().
    if (ports.isEnabled())
        processor->processBlock (audio, sectionMidi);
    else
        processor->processBlockBypassed (audio, sectionMidi);

    for (int i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
    {
        const auto* source = audio.getReadPointer (i);
        if (auto* destination = ports.audioOutput (i))
            std::copy (source, source + length, destination + offset);
    }

    outputMidi.addEvents (sectionMidi, 0, (int)length, (int)offset);
}

// Latency goes out with every run, a program change has no way to the host, and the
// parameters are the bundle's ports: only a change to the rest of the state is told.
void PluginInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        shouldSendStateChange = true;
}

void PluginInstance::prepare (double sampleRate, int maxBlockSize)
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);

    const auto numChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    midi.ensureSize (8192);
    sectionMidi.ensureSize (8192);
    outputMidi.ensureSize (8192);
    audio.setSize (numChannels, maxBlockSize);
    audio.clear();
}
} // namespace kivo::lv2
