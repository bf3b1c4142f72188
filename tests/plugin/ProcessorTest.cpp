/*
 * Drives the plug-in processor through the calls a host makes and compares the results with exact
 * expected values. Tests that process audio prepare the processor first, pass a buffer through
 * processBlock, which works in place, and then read internal state through KivoProcessorInspector.
 * Each test builds its own processor, so little carries over between them. What does is
 * process-wide: the list of running threads, which is compared with a count taken beforehand, and
 * the editor size, which is cleared before it matters.
 */
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"
#include "core/Levels.h"
#include "dsp/EnvelopeFollower.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

using namespace kivo;

TEST (Processor, AnswersTheHostsQuestions)
{
    KivoAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "OA VoRidod");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // There is one fixed program. An index outside it gives an empty name, selecting program 3
    // leaves 0 current, and renaming has no effect.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Mine");
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // These two are ASSERTs because the lines below dereference bus 0 in each direction, which
    // would be null if the bus did not exist.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// Input and output must have the same layout, and it must be mono or stereo. Matching is not
// enough: 5.1 to 5.1 and disabled to disabled are refused too. In the case without an input bus
// the layout's bus count already differs from the processor's.
TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        std::vector<Set> inputs, outputs;
        bool supported;
    };
    const Case cases[] {
        { "mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "no input bus", {}, { Set::stereo() }, false },
        { "both disabled", { Set::disabled() }, { Set::disabled() }, false },
    };
    KivoAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& s : c.inputs)
            layout.inputBuses.add (s);
        for (const auto& s : c.outputs)
            layout.outputBuses.add (s);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.what;
    }
}

namespace
{
// Threads of this process with the given name, as the system lists them.
int threadsNamed (const juce::String& name)
{
    // The count relies on Linux's /proc. The comm file ends in a newline, hence the trim, and the
    // kernel keeps only 15 characters of a thread name, so a longer name would never match.
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

// A new thread names itself once it runs.
bool becomesTrue (const std::function<bool()>& condition)
{
    // Polls for up to 200 x 10 ms, about 2 s. The condition is evaluated once more for the result,
    // so it has to stay true, not just become true for a moment.
    for (int i = 0; i < 200 && ! condition(); ++i)
        juce::Thread::sleep (10);
    return condition();
}
} // namespace

TEST (Processor, AFreshInstanceShowsNothingUntilItHearsSomething)
{
    // What the editor shows before the first block, and after silence: the display at its
    // floor, every slot off with its meter at rest, the editor at its default size.
    const int displayThreadsBefore = threadsNamed ("KIVO_FFT");
    {
        KivoAudioProcessor processor;
        EXPECT_TRUE (becomesTrue ([&] { return threadsNamed ("KIVO_FFT") == displayThreadsBefore + 1; }));
        // No editor has existed yet, so the stored size is 0 by 0, not the size an editor opens
        // at.
        EXPECT_EQ (processor.getStoredEditorSize().width, 0);
        EXPECT_EQ (processor.getStoredEditorSize().height, 0);

        const KivoProcessorInspector inspect { processor };
        const auto expectNothingShown = [&processor]
        {
            float inputDb[numDisplayBands], outputDb[numDisplayBands];
            processor.copyDisplayLevels (inputDb, outputDb);
            for (int k = 0; k < numDisplayBands; ++k)
            {
                EXPECT_LE (inputDb[k], -100.0f);
                EXPECT_LE (outputDb[k], -100.0f);
            }
            for (int s = 0; s < numSlots; ++s)
            {
                EXPECT_FALSE (processor.getSlotStatus (s).enabled.load());
                EXPECT_EQ (processor.getSlotStatus (s).gainReductionDb.load(), 0.0f);
            }
        };
        expectNothingShown();

        // From here the test calls pollDisplay itself after each block, so the display work
        // happens at known points, not whenever the thread gets to run.
        inspect.stopDisplayThread();
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer midi;
        // 8 blocks of 512 are 4096 samples, twice the 2048 that a display frame holds, so the
        // frame consists entirely of processed silence.
        for (int block = 0; block < 8; ++block)
        {
            processor.processBlock (silence, midi);
            inspect.pollDisplay();
        }
        expectNothingShown();
    }
    // Unlike the check at the start, this one does not wait: the thread must have ended by the
    // time the destructor returns.
    EXPECT_EQ (threadsNamed ("KIVO_FFT"), displayThreadsBefore); // the thread goes with the instance
}

TEST (Processor, PrepareStoresTheRateAndReportsNoLatency)
{
    KivoAudioProcessor processor;
    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    const KivoProcessorInspector inspect { processor };
    // The comparison is exact, so the processor must derive its coefficients from the same
    // constants and the same float rate as here.
    EXPECT_EQ (inspect.broadbandAttackCoeff(), onePoleCoeff (broadbandAttackMs, 96000.0f));
    EXPECT_EQ (inspect.broadbandReleaseCoeff(), onePoleCoeff (broadbandReleaseMs, 96000.0f));
}

TEST (Processor, PassesAudioThroughUntouchedAndKeepsTheLatestFrame)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const int channels : { 1, 2 })
        for (const int blockSize : { 1, 32, 70, 512, 10000 })
        {
            KivoAudioProcessor processor;
            processor.setPlayConfigDetails (channels, channels, 48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
            processor.displayOpened(); // the output is kept for a display

            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise (random));
            // processBlock overwrites the buffer, so the input is copied first for both
            // comparisons below.
            juce::AudioBuffer<float> original (buffer);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            processor.displayClosed();

            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c),
                                        sizeof (float) * static_cast<size_t> (blockSize)),
                           0);
            // The countdown runs from 512 to 1 and starts again at 512, never resting at 0. A
            // block of 70 leaves 442, a block of 512 leaves 512, and 10000 = 19 x 512 + 272 leaves
            // 240.
            EXPECT_EQ (KivoProcessorInspector { processor }.samplesToNextPass(), 512 - blockSize % 512);

            // The frames hold the mono mix of the last 2048 samples, after silence.
            const KivoProcessorInspector inspect { processor };
            const auto inputFrame = inspect.inputFrame();
            const auto outputFrame = inspect.outputFrame();
            for (int k = 0; k < 2048; ++k)
            {
                // Frames run from oldest to newest, with the block's last sample at k = 2047.
                // After a block of 70, k = 0 to 1977 is silence and k = 1978 is sample 0; after
                // 10000, k = 0 is sample 7952.
                const int i = blockSize - 2048 + k;
                const float mono = i < 0           ? 0.0f
                                   : channels == 2 ? (original.getSample (0, i) + original.getSample (1, i)) * 0.5f
                                                   : original.getSample (0, i);
                // ASSERT ends the test at the first wrong sample, which avoids thousands of
                // failure messages for one shifted frame.
                ASSERT_EQ (inputFrame[static_cast<size_t> (k)], mono) << channels << " ch, block " << blockSize;
                ASSERT_EQ (outputFrame[static_cast<size_t> (k)], mono);
            }
        }
}

TEST (Processor, EmptyBuffersChangeNothing)
{
    KivoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> noSamples (2, 0);
    processor.processBlock (noSamples, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    processor.processBlock (noChannels, midi);
    // The 64 samples of the buffer without channels do not count either; otherwise 448 would be
    // left.
    EXPECT_EQ (KivoProcessorInspector { processor }.samplesToNextPass(), 512);
}

// The display thread waits for a display without a timeout: the instance going wakes it.
TEST (Processor, DestructionStopsTheWaitingDisplayThreadPromptly)
{
    using Clock = std::chrono::steady_clock;
    {
        // Destroys the instance straight after construction, when its thread may not have reached
        // its wait yet. The second block covers a thread that has had time to get there. The reset
        // here belongs to the unique_ptr and deletes the processor.
        auto processor = std::make_unique<KivoAudioProcessor>();
        const auto start = Clock::now();
        processor.reset();
        EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (1000));
    }
    {
        auto processor = std::make_unique<KivoAudioProcessor>();
        juce::Thread::sleep (30); // the display thread now waits for a display
        const auto start = Clock::now();
        processor.reset();
        EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (1000));
    }
}

TEST (Processor, EditorOpensAtTheDefaultSizeAndLeavesItsSizeOnClose)
{
    KivoEditorInspector::forgetProcessWideSize();
    KivoAudioProcessor processor;
    {
        // The caller owns the editor. The inner scope makes sure it is gone before the processor,
        // which must outlive it, and before the stored size is read.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 936);
        EXPECT_EQ (editor->getHeight(), 558);
        editor->setSize (1040, 620);
        processor.editorBeingDeleted (editor.get()); // as the host's wrapper does before deleting it
    }
    EXPECT_EQ (processor.getStoredEditorSize().width, 1040);
    EXPECT_EQ (processor.getStoredEditorSize().height, 620);
}
