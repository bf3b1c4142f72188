// Everything a busy host does at once: the audio thread with random block sizes, switching
// between real time and offline from one block to the next, a thread automating every
// parameter and flipping modes, the display thread working for the open editors from the
// frames the audio thread hands over, the state saved and restored from a background thread,
// and editors opened, resized, ticked and closed on the message thread. Run it under ThreadSanitizer (preset tsan);
// KIVO_STRESS_SECONDS makes it longer.
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace kivo;

TEST (ConcurrencyStress, HostThreadsAllAtOnce)
{
    const double seconds = juce::SystemStats::getEnvironmentVariable ("KIVO_STRESS_SECONDS", "2").getDoubleValue();
    KivoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 8192);
    processor.prepareToPlay (48000.0, 8192);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, offlineBlocks { 0 }, automations { 0 }, states { 0 };

    std::thread audio (
        [&]
        {
            std::mt19937 random (1);
            std::uniform_int_distribution<int> sizes (1, 8192);
            std::normal_distribution<float> noise (0.0f, 0.2f);
            juce::AudioBuffer<float> buffer (2, 8192);
            juce::MidiBuffer midi;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 8192; ++i)
                    buffer.setSample (c, i, noise (random) + 0.3f * std::sin (0.6f * static_cast<float> (i)));
            while (running)
            {
                const bool offline = random() % 3 == 0;
                processor.setNonRealtime (offline);
                offlineBlocks += offline ? 1 : 0;
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 1 + blocks % 2, sizes (random));
                processor.processBlock (block, midi);
                ++blocks;
            }
        });

    std::thread automation (
        [&]
        {
            std::mt19937 random (2);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            const auto& params = processor.getParameters();
            while (running)
            {
                params[static_cast<int> (random() % 40u)]->setValueNotifyingHost (unit (random));
                ++automations;
                std::this_thread::yield();
            }
        });

    std::thread state (
        [&]
        {
            while (running)
            {
                juce::MemoryBlock block;
                processor.getStateInformation (block);
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                ++states;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // The message thread: editors come and go while everything else runs.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int editors = 0;
    std::mt19937 random (3);
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        std::unique_ptr<KivoAudioProcessorEditor> editor (
            static_cast<KivoAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        for (int step = 0; step < 5; ++step)
        {
            const int width = 655 + static_cast<int> (random() % 1200u);
            editor->setSize (width, width * 31 / 52);
            KivoEditorInspector { *editor }.tick();
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        ++editors;
    }

    running = false;
    audio.join();
    automation.join();
    state.join();

    std::cout << seconds << " s: " << blocks << " blocks (" << offlineBlocks << " offline), " << automations
              << " parameter changes, " << states << " state round trips, " << editors << " editors" << std::endl;
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (offlineBlocks.load(), 2);
    EXPECT_GT (states.load(), 10);
    EXPECT_GT (editors, 0);
    for (const auto& status : exchangeOf (processor).slotStatus)
        EXPECT_TRUE (std::isfinite (status.gainReductionDb.load()));
}
