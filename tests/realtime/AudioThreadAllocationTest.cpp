#include "AllocationCounter.h"
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

// The counter itself must see allocations, through operator new and through malloc.
TEST (AllocationCounter, SeesNewAndMalloc)
{
    const allocations::Scope scope;
    auto probe = std::make_unique<int> (1);
    EXPECT_EQ (scope.counts().allocations, 1u);
    if (! allocations::countsCAllocations())
        GTEST_SKIP() << "malloc is not counted under AddressSanitizer";

    void* volatile block = std::malloc (64);
    void* aligned = nullptr;
    EXPECT_EQ (posix_memalign (&aligned, 64, 256), 0);
    std::free (aligned);
    std::free (block);
    EXPECT_EQ (scope.counts().allocations, 3u);
    EXPECT_EQ (scope.counts().frees, 2u);
}

// The audio thread must never touch the heap, malloc included: prepare, then many blocks of
// every size and channel count while slots switch on and off and change modes between
// blocks, and the host switches between real time and offline rendering (whose frame passes
// then run on the audio thread), with an editor open on screen.
TEST (AudioThread, NeverAllocates)
{
    KivoAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    KivoEditorInspector { *static_cast<KivoAudioProcessorEditor*> (editor.get()) }.showOnScreen (true);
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
                        exchangeOf (processor).rawParams[s][p]->store (static_cast<float> (coin (random)));
            exchangeOf (processor).rawParams[block % 4][slotLowCut]->store (noise (random) * 9000.0f + 10000.0f);

            processor.setNonRealtime (block % 50 >= 30);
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

namespace
{
juce::uint32 fakeNowMs = 0;
juce::uint32 fakeClock() { return fakeNowMs; }
} // namespace

// The analyzer loop must not touch the heap either: frame passes with every mode in use
// (full auto on three slots, de-ess on one) and a display open, then idle polls and the
// display's decay steps.
TEST (AnalyzerThread, NeverAllocates)
{
    KivoAudioProcessor processor;
    const KivoProcessorInspector inspect { processor };
    inspect.stopAnalyzer();
    inspect.setMillisecondClock (&fakeClock);
    for (int s = 0; s < numSlots; ++s)
    {
        exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
        exchangeOf (processor).rawParams[s][s == 3 ? slotDeEss : slotFullAuto]->store (1.0f);
    }
    processor.displayOpened(); // a display on screen: its levels, hold and decay too
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::mt19937 random (8);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 300; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float t = static_cast<float> (b * 512 + i) / 48000.0f;
            float v = noise (random) + 0.1f * std::sin (6.2831855f * 900.0f * t);
            if (b % 30 > 20)
                v += 0.3f * std::sin (6.2831855f * 7000.0f * t);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        processor.processBlock (block, midi);
        fakeNowMs += 11;

        const allocations::Scope scope;
        inspect.pollAnalyzer();
        ASSERT_EQ (scope.counts().allocations, 0u) << "frame pass " << b;
    }

    for (int poll = 0; poll < 200; ++poll)
    {
        fakeNowMs += 5;
        const allocations::Scope scope;
        inspect.pollAnalyzer();
        ASSERT_EQ (scope.counts().allocations, 0u) << "idle poll " << poll;
    }
}
