// processBlock with arbitrary sample rates (8 to 384 kHz, and rates that are no rate: NaN,
// zero, negative, tiny, infinite), real time or offline, block sizes, channel counts,
// parameter values and sample data. Finite input must give finite output; at a rate that is
// no rate the audio must pass through untouched.
#include "KivoProcessorInspector.h"
#include "ParameterLayout.h"

#include "core/SupportedSampleRate.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace kivo;

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;

    template <typename T>
    T next()
    {
        T value {};
        const size_t n = std::min (sizeof (T), size);
        std::memcpy (&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    KivoAudioProcessor processor;
    juce::MidiBuffer midi;

    // The display thread is stopped and polled by hand, a display open, so that the display's
    // work runs on every input too.
    Harness()
    {
        KivoProcessorInspector { processor }.stopDisplayThread();
        processor.displayOpened();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness h;
    Reader in { data, size };

    constexpr double inf = std::numeric_limits<double>::infinity();
    const double rates[] { 8000.0,  11025.0,  16000.0, 22050.0,  32000.0,  44100.0,
                           48000.0, 88200.0,  96000.0, 192000.0, 384000.0, std::numeric_limits<double>::quiet_NaN(),
                           0.0,     -44100.0, 1.0e-30, 1.0,      4000.0,   inf,
                           -inf,    1.0e300 };
    constexpr size_t numRates = sizeof (rates) / sizeof (rates[0]);
    const double rate = rates[in.next<uint8_t>() % numRates];
    const bool passThrough = ! isSupportedSampleRate (rate);
    const auto flags = in.next<uint8_t>();
    const int channels = 1 + flags % 2;
    h.processor.setNonRealtime ((flags & 2) != 0);
    h.processor.setPlayConfigDetails (channels, channels, rate, 4096);
    h.processor.prepareToPlay (rate, 4096);

    for (int s = 0; s < numSlots; ++s)
        for (int p = 0; p < numSlotParams; ++p)
        {
            auto* parameter = h.processor.parameters.getParameter (slotParamId (s, static_cast<SlotParam> (p)));
            parameter->setValueNotifyingHost (static_cast<float> (in.next<uint8_t>()) / 255.0f);
        }

    KivoProcessorInspector inspect { h.processor };
    for (int blockIndex = 0; blockIndex < 4 && in.size > 0; ++blockIndex)
    {
        const int n = 1 + in.next<uint16_t>() % 4096;
        juce::AudioBuffer<float> block (channels, n);
        bool finite = true;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Mostly sound, sometimes raw bits (NaN, infinity, huge values).
                const auto raw = in.next<uint16_t>();
                float v = static_cast<float> (static_cast<int16_t> (raw)) / 32768.0f;
                if ((raw & 0x7ff) == 0x7ff && in.size >= 4)
                    v = in.next<float>();
                finite = finite && std::isfinite (v) && std::abs (v) < 1.0e6f;
                block.setSample (c, i, v);
            }
        juce::AudioBuffer<float> original;
        if (passThrough)
            original.makeCopyOf (block);
        h.processor.processBlock (block, h.midi);
        inspect.pollDisplay();
        if (passThrough)
            for (int c = 0; c < channels; ++c)
                if (std::memcmp (block.getReadPointer (c), original.getReadPointer (c),
                                 sizeof (float) * static_cast<size_t> (n)) != 0)
                {
                    fprintf (stderr, "process fuzzer: a rate that is no rate changed the audio\n");
                    std::abort();
                }
        if (finite)
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block.getSample (c, i)))
                    {
                        fprintf (stderr, "process fuzzer: finite input gave a non-finite sample\n");
                        std::abort();
                    }
    }
    return 0;
}
