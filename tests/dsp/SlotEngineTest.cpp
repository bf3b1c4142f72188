#include "dsp/SlotEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace kivo;

namespace
{
constexpr float rate = 48000.0f;

struct Stereo
{
    std::vector<float> left, right;

    bool operator== (const Stereo& other) const
    {
        const auto same = [] (const std::vector<float>& a, const std::vector<float>& b)
        { return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0; };
        return same (left, other.left) && same (right, other.right);
    }
};

// Noise with a loud 3 kHz tone, so that a slot on 2 .. 5 kHz cuts.
Stereo material (int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    Stereo audio { std::vector<float> (static_cast<size_t> (numSamples)),
                   std::vector<float> (static_cast<size_t> (numSamples)) };
    for (size_t i = 0; i < audio.left.size(); ++i)
    {
        const auto tone =
            0.5f * static_cast<float> (std::sin (6.283185307179586 * 3000.0 * static_cast<double> (i) / rate));
        audio.left[i] = tone + noise (random);
        audio.right[i] = 0.8f * tone + noise (random);
    }
    return audio;
}

SlotSettings slotOn()
{
    SlotSettings s;
    s.enabled = true;
    s.lowHz = 2000.0f;
    s.highHz = 5000.0f;
    s.q = 4.0f;
    s.attackMs = 2.0f;
    s.releaseMs = 40.0f;
    s.depthDb = 12.0f;
    s.targetCentreHz = 3000.0f;
    return s;
}

// Processes `audio` in place, chunk by chunk, with slot 0 on or off as `slot0On` says.
void run (SlotEngine& engine, Stereo& audio, bool slot0On)
{
    for (size_t pos = 0; pos < audio.left.size(); pos += chunkSamples)
    {
        std::array<SlotSettings, numSlots> settings {};
        if (slot0On)
            settings[0] = slotOn();
        engine.beginChunk (settings, rate);
        const int n = static_cast<int> (std::min<size_t> (chunkSamples, audio.left.size() - pos));
        engine.process (audio.left.data() + pos, audio.right.data() + pos, 0, n);
    }
}
} // namespace

// An engine with every slot off and every cut released passes audio through bit for bit, and
// a slot that comes on then works exactly as on a fresh engine: whether the chunks ran or were
// skipped while at rest cannot be heard.
TEST (SlotEngine, AtRestItPassesAudioUntouchedAndGoesOnAsAFreshEngine)
{
    struct Case
    {
        const char* name;
        bool cutBefore; // a slot was on, then off and released, before the rest
    };
    for (const Case c : { Case { "never on", false }, Case { "on, then off and released", true } })
    {
        SlotEngine rested;
        rested.prepare (rate);
        if (c.cutBefore)
        {
            auto cutting = material (rate, 1);
            run (rested, cutting, true);
        }
        const auto input = material (2 * static_cast<int> (rate), 2); // releases, then rests
        auto output = input;
        run (rested, output, false);
        const size_t tail = input.left.size() / 2;
        EXPECT_EQ (0, std::memcmp (input.left.data() + tail, output.left.data() + tail, sizeof (float) * tail))
            << c.name;
        EXPECT_EQ (0, std::memcmp (input.right.data() + tail, output.right.data() + tail, sizeof (float) * tail))
            << c.name;

        SlotEngine fresh;
        fresh.prepare (rate);
        const auto afterwards = material (rate, 3);
        auto fromRest = afterwards, fromFresh = afterwards;
        run (rested, fromRest, true);
        run (fresh, fromFresh, true);
        EXPECT_TRUE (fromRest == fromFresh) << c.name;
        EXPECT_FALSE (fromRest == afterwards) << c.name << ": the slot cut";
    }
}
