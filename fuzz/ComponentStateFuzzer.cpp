// IComponent::setState of the built bundle, loaded the way a DAW loads it, with mutated
// streams: raw bytes, a real state with a mutated tail, and JUCE's "JUCEPrivateData"
// trailer with any size. The plug-in must neither crash nor stop giving its state.
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstdint>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr;
    juce::MemoryBlock validState;

    Harness()
    {
        const auto bundle = juce::SystemStats::getEnvironmentVariable ("KIVO_BUNDLE", {});
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle);
        if (found.isEmpty())
            fail ("set KIVO_BUNDLE to the plug-in bundle");
        juce::String error;
        instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
        if (instance == nullptr)
            fail ("cannot create the plug-in: " + error);

        struct Visitor final : juce::ExtensionsVisitor
        {
            Steinberg::Vst::IComponent* component = nullptr;
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        } visitor;
        instance->getExtensions (visitor);
        component = visitor.component;
        if (component == nullptr)
            fail ("no VST3 component");
        validState = getState();
    }

    [[noreturn]] static void fail (const juce::String& message)
    {
        fprintf (stderr, "component state fuzzer: %s\n", message.toRawUTF8());
        std::abort();
    }

    juce::MemoryBlock getState()
    {
        auto* stream = new Steinberg::MemoryStream();
        Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
        if (component->getState (stream) != Steinberg::kResultOk)
            fail ("getState failed");
        return { stream->getData(), static_cast<size_t> (stream->getSize()) };
    }

    void setState (const juce::MemoryBlock& block)
    {
        auto* stream = new Steinberg::MemoryStream (const_cast<void*> (block.getData()),
                                                    static_cast<Steinberg::TSize> (block.getSize()));
        Steinberg::IPtr<Steinberg::IBStream> owner (stream, false);
        component->setState (stream);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness h;
    if (size == 0)
        return 0;

    juce::MemoryBlock stream;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0)
    {
        stream.append (data, size);
    }
    else
    {
        // A real state with the fuzz bytes spliced in near its end, or just before the trailer.
        const auto& valid = h.validState;
        const size_t keep = mode == 1 ? valid.getSize() : valid.getSize() - std::min<size_t> (valid.getSize(), 23);
        stream.append (valid.getData(), keep);
        stream.append (data, size);
        if (mode == 2)
        {
            uint64_t privateSize = 0;
            std::memcpy (&privateSize, data, std::min<size_t> (size, sizeof privateSize));
            stream.append (&privateSize, sizeof privateSize);
            stream.append ("JUCEPrivateData", 15);
        }
    }

    h.setState (stream);
    const auto after = h.getState();
    if (after.getSize() < 9)
        Harness::fail ("the state after a restore is not a state");
    return 0;
}
