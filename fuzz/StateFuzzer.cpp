// setStateInformation with arbitrary bytes, then a save and a block of audio. A block
// that changes nothing must leave the saved state byte-identical; one that is taken must
// come back byte-identical from its own save.
#include "KivoProcessorInspector.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

using namespace kivo;

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    KivoAudioProcessor processor;
    juce::AudioBuffer<float> block { 2, 256 };
    juce::MidiBuffer midi;

    Harness()
    {
        KivoProcessorInspector { processor }.stopDisplayThread();
        processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    juce::MemoryBlock saved()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
};

void check (bool condition, const char* what)
{
    if (! condition)
    {
        fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness h;
    const auto before = h.saved();
    const auto sizeBefore = h.processor.getStoredEditorSize();

    h.processor.setStateInformation (data, static_cast<int> (std::min<size_t> (size, INT32_MAX)));
    const auto after = h.saved();

    if (after == before)
    {
        // Either refused, or taken with a size that is not saved (a dimension of 0 or less).
        const auto sizeAfter = h.processor.getStoredEditorSize();
        const bool sameSize = sizeAfter.width == sizeBefore.width && sizeAfter.height == sizeBefore.height;
        check (sameSize || sizeAfter.width <= 0 || sizeAfter.height <= 0,
               "the editor size changed without a change of the saved state");
    }
    else
    {
        h.processor.setStateInformation (after.getData(), static_cast<int> (after.getSize()));
        check (h.saved() == after, "an accepted state does not come back byte for byte");
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < h.block.getNumSamples(); ++i)
            h.block.setSample (c, i, 0.5f * std::sin (0.1f * static_cast<float> (i)));
    h.processor.processBlock (h.block, h.midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < h.block.getNumSamples(); ++i)
            check (std::isfinite (h.block.getSample (c, i)), "a restored state made the output NaN");
    return 0;
}
