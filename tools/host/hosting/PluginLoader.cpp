/*
 * Creates plug-in instances through JUCE's format classes and moves their state and presets in and
 * out. VST3 plug-ins are reached through JUCE's extensions visitor, which exposes the component
 * and the preset calls. A null component is what sends the state functions down the LV2 path,
 * where JUCE's own state calls are used.
 */
#include "hosting/PluginLoader.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
// Calls `use` with the instance's VST3 side, if it is a VST3 plug-in.
template <typename Use>
void withVst3Client (juce::AudioPluginInstance& instance, Use&& use)
{
    // The visit happens inside getExtensions, so callers can collect results in locals captured by
    // reference. For another format `use` is never called and those locals keep their initial
    // values, which callers rely on as the "not VST3" answer.
    struct Visitor final : juce::ExtensionsVisitor
    {
        explicit Visitor (Use& u) : useClient (u) {}
        void visitVST3Client (const VST3Client& client) override { useClient (client); }
        Use& useClient;
    } visitor { use };
    instance.getExtensions (visitor);
}

// Null for a plug-in that is not VST3. No reference is added here, so the pointer must not be kept
// beyond the instance's life.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    Steinberg::Vst::IComponent* component = nullptr;
    withVst3Client (instance, [&] (const auto& client) { component = client.getIComponentPtr(); });
    return component;
}
} // namespace

juce::String formatName (PluginFormatKind kind) { return kind == PluginFormatKind::lv2 ? "LV2" : "VST3"; }

// Whatever is not LV2 counts as VST3.
PluginFormatKind formatOf (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == juce::LV2PluginFormat::getFormatName()
               ? PluginFormatKind::lv2
               : PluginFormatKind::vst3;
}

juce::String formatNameWithArticle (PluginFormatKind kind)
{
    return kind == PluginFormatKind::lv2 ? "an LV2" : "a VST3";
}

std::unique_ptr<LoadedPlugin> loadPlugin (const PluginLocation& location, double sampleRate, int blockSize,
                                          juce::String& error)
{
    auto plugin = std::make_unique<LoadedPlugin>();
    plugin->kind = location.kind;
    // The format object is stored next to the instance and declared before it in LoadedPlugin, so
    // the instance is destroyed first.
    if (location.kind == PluginFormatKind::lv2)
        plugin->format = std::make_unique<juce::LV2PluginFormat>();
    else
        plugin->format = std::make_unique<juce::VST3PluginFormat>();

    // An LV2 location that is not an absolute path is taken for a URI, which needs a different
    // message.
    const auto what = location.kind == PluginFormatKind::lv2 && ! juce::File::isAbsolutePath (location.pathOrUri)
                          ? "no LV2 plug-in installed with the URI " + location.pathOrUri
                          : location.pathOrUri + " is not a loadable " + formatName (location.kind) + " plug-in";
    juce::OwnedArray<juce::PluginDescription> found;
    plugin->format->findAllTypesForFile (found, location.pathOrUri);
    if (found.isEmpty())
    {
        error = what;
        return nullptr;
    }

    // Takes the first type found, even if the file holds several. It is copied because `found`
    // deletes its descriptions on return.
    plugin->description = *found.getFirst();
    juce::String reason;
    plugin->instance =
        plugin->format->createInstanceFromDescription (plugin->description, sampleRate, blockSize, reason);
    if (plugin->instance == nullptr)
    {
        error = "cannot create the plug-in from " + location.pathOrUri + ": " + reason;
        return nullptr;
    }
    return plugin;
}

bool readPluginState (juce::AudioPluginInstance& instance, juce::MemoryBlock& state)
{
    auto* component = componentOf (instance);
    if (component == nullptr)
    {
        state.reset();
        instance.getStateInformation (state);
        return ! state.isEmpty();
    }
    // A new MemoryStream already holds one reference. `owner` takes that over, so the stream is
    // freed on both returns below, while the raw pointer gives access to getData and getSize.
    auto* stream = new Steinberg::MemoryStream();
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    if (component->getState (stream) != Steinberg::kResultOk)
        return false;
    // Copies the bytes, since the stream's memory goes away with `owner`.
    state.replaceAll (stream->getData(), static_cast<size_t> (stream->getSize()));
    return true;
}

bool writePluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state, const juce::File& stateFile)
{
    // An LV2 state is Turtle text naming the plug-in it applies to. JUCE's LV2 hosting reports
    // no refusal, and a VST3 plug-in may take any bytes without complaint, so the host tells
    // the two apart itself.
    const auto lv2Subject = juce::String ("lv2:appliesTo <");
    auto* component = componentOf (instance);
    if (component == nullptr)
    {
        auto text = state.toString();
        // The match is literal: the plug-in's own identifier must follow the subject, so a state
        // for another LV2 plug-in is refused.
        if (! text.contains (lv2Subject + instance.getPluginDescription().fileOrIdentifier + ">"))
            return false;
        // A host's state folder names its state <> and its files relative to itself.
        if (stateFile != juce::File())
            text = "@base <" + juce::URL (stateFile).toString (false) + "> .\n" + text;
        // `utf8` points into `text`, which must stay unchanged until the call is done. sizeInBytes
        // counts the closing null, so "abc" gives 4 and 3 bytes are passed.
        const auto utf8 = text.toUTF8();
        instance.setStateInformation (utf8.getAddress(), static_cast<int> (utf8.sizeInBytes() - 1));
        return true;
    }
    if (state.toString().contains (lv2Subject))
        return false;
    // MemoryStream only reads from memory it is given, whatever its constructor's type says.
    auto* stream = new Steinberg::MemoryStream (const_cast<void*> (state.getData()),
                                                static_cast<Steinberg::TSize> (state.getSize()));
    // Frees the stream object but not the bytes, which still belong to `state`.
    Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
    return component->setState (stream) == Steinberg::kResultOk;
}

bool readVstPreset (juce::AudioPluginInstance& instance, juce::MemoryBlock& preset)
{
    // Cleared first, so that old contents of `preset` can't pass for a result when the lambda
    // never runs.
    preset.reset();
    withVst3Client (instance, [&] (const auto& client) { preset = client.getPreset(); });
    return ! preset.isEmpty();
}

bool writeVstPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& preset)
{
    // Stays false for a plug-in that is not VST3.
    bool loaded = false;
    withVst3Client (instance, [&] (const auto& client) { loaded = client.setPreset (preset); });
    return loaded;
}
