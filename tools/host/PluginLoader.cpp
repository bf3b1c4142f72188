/*
 * Loads a VST3 bundle into a LoadedPlugin and moves its state in and out through the VST3
 * interfaces. The state functions reach those interfaces through withVst3Client, which does not
 * call back for an instance without a VST3 side, so they then report false.
 */
#include "PluginLoader.h"

// Has to be defined before the include below for the header to see it.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
// Calls `use` with the instance's VST3 side, if it is a VST3 plug-in.
template <typename Use>
void withVst3Client (juce::AudioPluginInstance& instance, Use&& use)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        explicit Visitor (Use& u) : useClient (u) {}
        void visitVST3Client (const VST3Client& client) override { useClient (client); }
        Use& useClient;
    } visitor { use };
    instance.getExtensions (visitor);
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    // Stays null if the visitor is not called. The pointer is borrowed: no reference is added
    // here, so it must not be used once the instance is gone.
    Steinberg::Vst::IComponent* component = nullptr;
    withVst3Client (instance, [&] (const auto& client) { component = client.getIComponentPtr(); });
    return component;
}
} // namespace

std::unique_ptr<LoadedPlugin> loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize,
                                              juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no VST3 bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    auto plugin = std::make_unique<LoadedPlugin>();
    juce::OwnedArray<juce::PluginDescription> found;
    plugin->format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = bundle.getFullPathName() + " is not a loadable VST3 plug-in";
        return nullptr;
    }

    // A bundle may hold several plug-ins; the first one found is taken.
    plugin->description = *found.getFirst();
    juce::String reason;
    plugin->instance =
        plugin->format.createInstanceFromDescription (plugin->description, sampleRate, blockSize, reason);
    if (plugin->instance == nullptr)
    {
        error = "cannot create the plug-in from " + bundle.getFullPathName() + ": " + reason;
        return nullptr;
    }
    return plugin;
}

bool readComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& state)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
        return false;
    // A new MemoryStream starts with one reference. The false makes the owner adopt it without
    // adding another, so the stream is released on each way out.
    auto* stream = new Steinberg::MemoryStream();
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    if (component->getState (stream) != Steinberg::kResultOk)
        return false;
    // The bytes are copied out before the stream goes; when the plug-in refuses, state keeps what
    // it had.
    state.replaceAll (stream->getData(), static_cast<size_t> (stream->getSize()));
    return true;
}

bool writeComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
        return false;
    // MemoryStream only reads from memory it is given, whatever its constructor's type says.
    auto* stream = new Steinberg::MemoryStream (const_cast<void*> (state.getData()),
                                                static_cast<Steinberg::TSize> (state.getSize()));
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    return component->setState (stream) == Steinberg::kResultOk;
}

bool readVstPreset (juce::AudioPluginInstance& instance, juce::MemoryBlock& preset)
{
    // Emptied first, so that an instance without a VST3 side cannot return true on the caller's
    // old contents.
    preset.reset();
    withVst3Client (instance, [&] (const auto& client) { preset = client.getPreset(); });
    return ! preset.isEmpty();
}

bool writeVstPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset)
{
    bool loaded = false;
    withVst3Client (instance, [&] (const auto& client) { loaded = client.setPreset (preset); });
    return loaded;
}
