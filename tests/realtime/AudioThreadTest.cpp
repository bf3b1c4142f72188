#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "RealtimeCallCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

using namespace kivo;

// The counter itself must see allocations, through operator new and through malloc, and
// locks and waits, through std::mutex and std::condition_variable as through JUCE.
TEST (RealtimeCallCounter, SeesNewAndMalloc)
{
    const realtimeCalls::Scope scope;
    auto probe = std::make_unique<int> (1);
    EXPECT_EQ (scope.counts().allocations, 1u);
    if (! realtimeCalls::countsCAllocations())
        GTEST_SKIP() << "malloc is not counted under AddressSanitizer";

    void* volatile block = std::malloc (64);
    void* aligned = nullptr;
    EXPECT_EQ (posix_memalign (&aligned, 64, 256), 0);
    std::free (aligned);
    std::free (block);
    EXPECT_EQ (scope.counts().allocations, 3u);
    EXPECT_EQ (scope.counts().frees, 2u);
}

TEST (RealtimeCallCounter, SeesLocksAndWaits)
{
    if (! realtimeCalls::countsLocks())
        GTEST_SKIP() << "locks are not counted under the sanitizers";
    std::mutex mutex;
    std::condition_variable condition;
    juce::CriticalSection section;
    const realtimeCalls::Scope scope;
    {
        std::unique_lock lock (mutex);
        condition.wait_for (lock, std::chrono::microseconds (1));
    }
    const juce::ScopedLock sectionLock (section);
    EXPECT_EQ (scope.counts().locks, 2u);
    EXPECT_EQ (scope.counts().waits, 1u);
}

// The audio thread must never touch the heap, malloc included, nor take a lock or wait:
// prepare, then many blocks of every size and channel count while the host automates slots
// on and off, between modes and across their bands (on the audio thread, as plug-in wrappers
// deliver automation), loads states between blocks, and switches between real time and
// offline rendering, with an editor open on screen.
TEST (AudioThread, NeverAllocatesLocksOrWaits)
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
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);
    juce::RangedAudioParameter* parameters[numSlots][numSlotParams] {};
    for (int s = 0; s < numSlots; ++s)
        for (int p = 0; p < numSlotParams; ++p)
            parameters[s][p] = processor.parameters.getParameter (slotParamId (s, static_cast<SlotParam> (p)));

    for (const double rate : { 44100.0, 22050.0, 96000.0 })
    {
        processor.setPlayConfigDetails (2, 2, rate, 4096);
        {
            const realtimeCalls::Scope scope;
            processor.prepareToPlay (rate, 4096);
            EXPECT_EQ (scope.counts().allocations, 0u) << "prepareToPlay at " << rate;
        }

        for (int block = 0; block < 400; ++block)
        {
            if (block % 60 == 59)
                processor.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
            processor.setNonRealtime (block % 50 >= 30);
            const int n = blockSizes (random);
            const int channels = block % 7 == 0 ? 1 : 2;
            juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), channels, n);
            const float lowCut = noise (random) * 0.5f + 0.5f;

            const realtimeCalls::Scope scope;
            for (int s = 0; s < numSlots; ++s)
                for (const auto p : { slotOn, slotAuto, slotDeEss, slotFullAuto })
                    if (block % 25 == 0)
                        parameters[s][p]->setValueNotifyingHost (static_cast<float> (coin (random)));
            parameters[block % 4][slotLowCut]->setValueNotifyingHost (lowCut);
            processor.processBlock (view, midi);

            const auto counts = scope.counts();
            const auto what = "block " + std::to_string (block) + " of " + std::to_string (n);
            ASSERT_EQ (counts.allocations, 0u) << what;
            ASSERT_EQ (counts.frees, 0u) << what;
            ASSERT_EQ (counts.locks, 0u) << what;
            ASSERT_EQ (counts.waits, 0u) << what;
        }
    }
}

namespace
{
juce::uint32 fakeNowMs = 0;
juce::uint32 fakeClock() { return fakeNowMs; }
} // namespace

// The display thread must not touch the heap either: frames with every mode in use (full auto
// on three slots, de-ess on one), then idle polls and the display's decay steps.
TEST (DisplayThread, NeverAllocates)
{
    KivoAudioProcessor processor;
    const KivoProcessorInspector inspect { processor };
    inspect.stopDisplayThread();
    inspect.setMillisecondClock (&fakeClock);
    for (int s = 0; s < numSlots; ++s)
    {
        exchangeOf (processor).rawParams[s][slotOn]->store (1.0f);
        exchangeOf (processor).rawParams[s][s == 3 ? slotDeEss : slotFullAuto]->store (1.0f);
    }
    processor.displayOpened();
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

        const realtimeCalls::Scope scope;
        inspect.pollDisplay();
        ASSERT_EQ (scope.counts().allocations, 0u) << "frame " << b;
    }

    for (int poll = 0; poll < 200; ++poll)
    {
        fakeNowMs += 5;
        const realtimeCalls::Scope scope;
        inspect.pollDisplay();
        ASSERT_EQ (scope.counts().allocations, 0u) << "idle poll " << poll;
    }
}
