#include "AllocationCounter.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <random>

// The audio thread must never touch the heap: prepare, then many blocks of every size
// and channel count while slots switch on and off and change modes between blocks.
TEST (AudioThread, NeverAllocates)
{
    {
        const allocations::Scope scope; // the counter itself must see allocations
        auto probe = std::make_unique<int> (1);
        ASSERT_EQ (scope.counts().allocations, 1u);
    }

    KivoAudioProcessor processor;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    std::uniform_int_distribution<int> coin (0, 1);

    juce::AudioBuffer<float> storage (2, 4096);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            storage.setSample (c, i, noise (random) * (i % 700 < 350 ? 1.0f : 0.01f));
    juce::MidiBuffer midi;

    for (const double rate : { 44100.0, 22050.0, 96000.0 })
    {
        processor.setPlayConfigDetails (2, 2, rate, 4096);
        {
            const allocations::Scope scope;
            processor.prepareToPlay (rate, 4096);
            EXPECT_EQ (scope.counts().allocations, 0u) << "prepareToPlay at " << rate;
        }

        for (int block = 0; block < 400; ++block)
        {
            // Parameters change between blocks, as automation would, straight in the atomics.
            for (int s = 0; s < numSlots; ++s)
                for (const auto p : { slotOn, slotAuto, slotDeEss, slotFullAuto })
                    if (block % 25 == 0)
                        processor.rawParams[s][p]->store (static_cast<float> (coin (random)));
            processor.rawParams[block % 4][slotLowCut]->store (noise (random) * 9000.0f + 10000.0f);

            const int n = blockSizes (random);
            const int channels = block % 7 == 0 ? 1 : 2;
            juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), channels, n);

            const allocations::Scope scope;
            processor.processBlock (view, midi);
            ASSERT_EQ (scope.counts().allocations, 0u) << "block " << block << " of " << n;
            ASSERT_EQ (scope.counts().frees, 0u) << "block " << block << " of " << n;
        }
    }
}
