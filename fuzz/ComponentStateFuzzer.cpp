// IComponent::setState of the built bundle, loaded the way a DAW loads it, with mutated
// streams: raw bytes, a real state with a mutated tail, and JUCE's "JUCEPrivateData"
// trailer with any size. The plug-in must neither crash nor stop giving its state.
#include "hosting/PluginLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<LoadedPlugin> plugin;
    juce::MemoryBlock validState;

    Harness()
    {
        juce::String error;
        plugin = loadPlugin ({ PluginFormatKind::vst3, juce::SystemStats::getEnvironmentVariable ("KIVO_BUNDLE", {}) },
                             48000.0, 512, error);
        if (plugin == nullptr)
            fail ("set KIVO_BUNDLE to the plug-in bundle: " + error);
        validState = getState();
    }

    [[noreturn]] static void fail (const juce::String& message)
    {
        fprintf (stderr, "component state fuzzer: %s\n", message.toRawUTF8());
        std::abort();
    }

    juce::MemoryBlock getState()
    {
        juce::MemoryBlock state;
        if (! readPluginState (*plugin->instance, state))
            fail ("getState failed");
        return state;
    }

    void setState (const juce::MemoryBlock& state) { writePluginState (*plugin->instance, state); }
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
