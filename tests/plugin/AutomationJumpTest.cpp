// Automation that jumps (band edges, mode switches) must not make the output ring above
// what the input and the static filters give. Rendered offline, so that every run sees the
// same analysis.
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <random>

using namespace kivo;

namespace
{
// Noise with tones low, in the middle and high, so that every kind of band has something.
juce::AudioBuffer<float> jumpMaterial (int numSamples, unsigned seed)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = static_cast<float> (i) / 48000.0f;
        const float v = noise (random) + 0.2f * std::sin (6.2831855f * 1250.0f * t) +
                        0.1f * std::sin (6.2831855f * 6000.0f * t) + 0.1f * std::sin (6.2831855f * 180.0f * t);
        audio.setSample (0, i, v);
        audio.setSample (1, i, 0.8f * v);
    }
    return audio;
}

// The largest output peak of any block over the input's peak: all four slots on, the
// other settings random, and three jumps among `jumping` (SlotParam values) before every
// block of a random size from 1 to 8192.
float worstPeakRatio (const std::vector<int>& jumping, unsigned seed)
{
    KivoAudioProcessor processor;
    KivoProcessorInspector { processor }.stopDisplayThread();
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (2, 2, 48000.0, 8192);
    processor.prepareToPlay (48000.0, 8192);

    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& params = processor.getParameters();
    for (int s = 0; s < numSlots; ++s)
        for (int p = 0; p < numSlotParams; ++p)
            params[s * numSlotParams + p]->setValueNotifyingHost (p == slotOn ? 1.0f : unit (random));

    const auto input = jumpMaterial (5 * 48000, seed);
    const float inputPeak = input.getMagnitude (0, input.getNumSamples());
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int pos = 0; pos < input.getNumSamples();)
    {
        for (int j = 0; j < 3 && ! jumping.empty(); ++j)
        {
            const auto slot = static_cast<int> (random() % numSlots);
            const int param = jumping[random() % jumping.size()];
            params[slot * numSlotParams + param]->setValueNotifyingHost (unit (random));
        }
        const int n = std::min (1 + static_cast<int> (random() % 8192u), input.getNumSamples() - pos);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, pos, n);
        processor.processBlock (block, midi);
        worst = std::max (worst, block.getMagnitude (0, n) / inputPeak);
        pos += n;
    }
    return worst;
}
} // namespace

// Before the centre glided into a band that moved, a jump to a low band with a deep, narrow
// cut rang up to 14 times the input's peak; without jumps the filters reach 1.0001.
TEST (AutomationJumps, NeverRingAboveTheInput)
{
    struct Case
    {
        const char* what;
        std::vector<int> jumping;
    };
    const Case cases[] {
        { "no jumps", {} },
        { "band edges", { slotLowCut, slotHiCut } },
        { "mode switches", { slotAuto, slotDeEss, slotFullAuto } },
        { "everything",
          { slotOn, slotAttack, slotRelease, slotDepth, slotQ, slotLowCut, slotHiCut, slotAuto, slotDeEss,
            slotFullAuto } },
    };
    for (const auto& c : cases)
        for (unsigned seed = 1; seed <= 4; ++seed)
            EXPECT_LT (worstPeakRatio (c.jumping, seed), 1.01f) << c.what << ", seed " << seed;
}
