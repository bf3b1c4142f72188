#include "BitIdentical.h"
#include "ProcessorFixture.h"
#include "TestSignals.h"

#include <limits>
#include <random>

using namespace kivo;

namespace
{
juce::uint32 fakeNowMs = 0;
juce::uint32 fakeClock() { return fakeNowMs; }

struct FrameAnalysisTest : ProcessorFixture
{
    void SetUp() override
    {
        ProcessorFixture::SetUp(); // the display thread is stopped: every display poll is ours
        fakeNowMs = 1000;
        inspect().setMillisecondClock (&fakeClock);
        processor.displayOpened();
    }

    void TearDown() override { processor.displayClosed(); }

    // One block through the audio path, then one display poll.
    void blockThenPoll (const juce::AudioBuffer<float>& source, int start, int length)
    {
        juce::AudioBuffer<float> block (source.getNumChannels(), length);
        for (int c = 0; c < source.getNumChannels(); ++c)
            block.copyFrom (c, 0, source, c, start, length);
        processor.processBlock (block, midi);
        inspect().pollDisplay();
    }

    void feed (const juce::AudioBuffer<float>& source, int blockSize)
    {
        for (int pos = 0; pos + blockSize <= source.getNumSamples(); pos += blockSize)
            blockThenPoll (source, pos, blockSize);
    }

    float bandDb (int k, bool output = false)
    {
        const juce::SpinLock::ScopedLockType lock (exchangeOf (processor).bandLock);
        return output ? exchangeOf (processor).outputBandDb[k] : exchangeOf (processor).inputBandDb[k];
    }
};
} // namespace

TEST_F (FrameAnalysisTest, AFullScaleSineReadsZeroDbInItsBin)
{
    set ("on0", 1.0f); // the analysis works only while a slot is on
    feed (sines (512 * 10, 1500.0f, 1.0f), 512);
    const auto& s = inspect().inputSpectrum();
    EXPECT_NEAR (s[64], 0.0f, 0.1f);
    EXPECT_NEAR (s[63], -6.0f, 0.3f);
    EXPECT_NEAR (s[65], -6.0f, 0.3f);
    EXPECT_LT (s[80], -60.0f);
    EXPECT_EQ (inspect().bandTableSampleRate(), 48000.0);
    EXPECT_GT (std::max (bandDb (49), bandDb (50)), -3.0f); // the display bands at 1500 Hz
}

// Halfway between two bins, the window shows as a Hann window does: 1.42 dB lost in both, the
// next bins 15.4 dB down, the first side lobe beyond them more than 31 dB down.
TEST_F (FrameAnalysisTest, ASineBetweenTwoBinsReadsAsThroughAHannWindow)
{
    set ("on0", 1.0f); // the analysis works only while a slot is on
    feed (sines (512 * 10, 64.5f * 48000.0f / 2048.0f, 1.0f), 512);
    const auto& s = inspect().inputSpectrum();
    EXPECT_NEAR (s[64], -1.42f, 0.1f);
    EXPECT_NEAR (s[65], s[64], 0.05f);
    EXPECT_NEAR (s[63], -15.4f, 0.3f);
    EXPECT_NEAR (s[66], -15.4f, 0.3f);
    EXPECT_LT (s[62], -31.0f);
    EXPECT_LT (s[67], -31.0f);
}

// A pass after every 512 samples of the stream, counted from prepareToPlay or reset,
// however the host cuts its blocks.
TEST_F (FrameAnalysisTest, PassesComeAfterEvery512SamplesOfTheStream)
{
    set ("on0", 1.0f); // the analysis works only while a slot is on
    const auto audio = sines (8192, 1000.0f, 0.5f);
    blockThenPoll (audio, 0, 256);
    EXPECT_EQ (inspect().inputSpectrum()[43], -100.0f); // no pass yet
    EXPECT_EQ (inspect().samplesToNextPass(), 256);
    blockThenPoll (audio, 256, 256);
    EXPECT_GT (inspect().inputSpectrum()[43], -60.0f);

    // A 2000-sample block holds three passes, and leaves 48 samples to the next.
    blockThenPoll (audio, 512, 2000);
    EXPECT_EQ (inspect().samplesToNextPass(), 48);

    for (const bool byReset : { false, true })
    {
        if (byReset)
            processor.reset();
        else
            prepare (48000.0);
        EXPECT_EQ (inspect().samplesToNextPass(), 512) << byReset;
        EXPECT_EQ (inspect().inputSpectrum()[43], -100.0f) << byReset; // the analysis starts afresh
        blockThenPoll (audio, 0, 100);
    }
}

// The hold and fall while no audio comes are the display's alone: the analysis that steers
// the slots stays where the audio left it.
TEST_F (FrameAnalysisTest, DisplayHoldsThenFallsWhenAudioStops)
{
    set ("on0", 1.0f);
    feed (sines (512 * 20, 1000.0f, 0.5f), 512);
    const float level = bandDb (45);
    ASSERT_GT (level, -20.0f);
    const auto spectrum = inspect().inputSpectrum();
    const float tracked = inspect().tracking (0).trackedHz;

    fakeNowMs += 150;
    inspect().pollDisplay();
    EXPECT_EQ (bandDb (45), level); // held for 150 ms

    fakeNowMs += 1;
    inspect().pollDisplay();
    EXPECT_NEAR (bandDb (45), level - 0.8f, 1.0e-4f);
    fakeNowMs += 29;
    inspect().pollDisplay();
    EXPECT_NEAR (bandDb (45), level - 0.8f, 1.0e-4f); // one step per 30 ms
    fakeNowMs += 1;
    inspect().pollDisplay();
    EXPECT_NEAR (bandDb (45), level - 1.6f, 1.0e-4f);

    for (int step = 0; step < 200; ++step)
    {
        fakeNowMs += 30;
        inspect().pollDisplay();
    }
    EXPECT_EQ (bandDb (45), -100.0f);
    EXPECT_EQ (bandDb (45, true), -100.0f);
    EXPECT_EQ (inspect().inputSpectrum(), spectrum);
    EXPECT_EQ (inspect().tracking (0).trackedHz, tracked);
}

TEST_F (FrameAnalysisTest, ADisplayIsLiveWithinOnePassOfOpening)
{
    processor.displayClosed();
    feed (sines (512 * 20, 1000.0f, 0.5f), 512);
    EXPECT_EQ (bandDb (45), -100.0f); // nobody watched: nothing was handed over or worked out

    processor.displayOpened();
    feed (sines (512, 1000.0f, 0.5f), 512);
    // Every slot off: out = in. Both spectra start from the frame itself.
    EXPECT_GT (bandDb (45), -20.0f);
    EXPECT_NEAR (bandDb (45, true), bandDb (45), 2.0f);
}

// Whether a display watched, and how long the host paused, the analysis is the same.
TEST_F (FrameAnalysisTest, NeitherADisplayNorAPauseChangesTheAnalysis)
{
    set ("on0", 1.0f);
    set ("deess0", 1.0f);
    const auto before = sines (512 * 20, 7000.0f, 0.3f, 300.0f, 0.3f);
    const auto after = sines (512 * 6, 6500.0f, 0.1f, 300.0f, 0.3f);

    KivoAudioProcessor unwatched; // its display thread runs, with no display
    unwatched.setPlayConfigDetails (2, 2, 48000.0, 512);
    unwatched.prepareToPlay (48000.0, 512);
    for (const auto* id : { "on0", "deess0" })
        unwatched.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

    feed (before, 512);
    for (int ms = 0; ms < 700; ms += 5) // the pause, polled as the display thread does
    {
        fakeNowMs += 5;
        inspect().pollDisplay();
    }
    feed (after, 512);

    for (const auto* audio : { &before, &after })
    {
        auto copy = *audio;
        for (int pos = 0; pos < copy.getNumSamples(); pos += 512)
        {
            juce::AudioBuffer<float> block (copy.getArrayOfWritePointers(), 2, pos, 512);
            unwatched.processBlock (block, midi);
        }
        if (audio == &before)
            juce::Thread::sleep (200);
    }
    const KivoProcessorInspector other { unwatched };
    EXPECT_EQ (inspect().inputSpectrum(), other.inputSpectrum());
    EXPECT_EQ (inspect().deEss().deEssLowHz, other.deEss().deEssLowHz);
    EXPECT_EQ (inspect().tracking (0).trackedHz, other.tracking (0).trackedHz);
}

// With every slot off the analysis does no work and keeps nothing of the audio: a slot that
// comes on later hears the latest frame at once, whatever played while every slot was off.
TEST (DormantAnalysis, ASlotThatComesOnHearsTheLatestFrameAndNothingBefore)
{
    const auto past = burstsOverATone (2, 48000.0, 1.0, 0.3, 0.2);
    const auto present = resonanceAndHiss (48000, 48000.0);
    const auto slice = [&present] (int start, int length)
    {
        juce::AudioBuffer<float> part (2, length);
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, present, c, start, length);
        return part;
    };
    const auto render = [&] (const juce::AudioBuffer<float>* earlier, bool slotOnInThePast)
    {
        KivoAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        const auto set = [&processor] (const char* id, float v)
        { processor.parameters.getParameter (id)->setValueNotifyingHost (v); };
        juce::MidiBuffer midi;
        const auto play = [&] (juce::AudioBuffer<float> audio)
        {
            for (int pos = 0; pos + 512 <= audio.getNumSamples(); pos += 512)
            {
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, 512);
                processor.processBlock (block, midi);
            }
            return audio;
        };
        set ("deess0", 1.0f);
        set ("full1", 1.0f);
        set ("on1", slotOnInThePast ? 1.0f : 0.0f);
        if (earlier != nullptr)
            play (*earlier);
        set ("on1", 0.0f);
        play (slice (0, 2048)); // passes with every slot off
        const KivoProcessorInspector inspect { processor };
        EXPECT_TRUE (inspect.dormant());
        EXPECT_EQ (inspect.tracking (1).fullAutoLowHz, TrackingValues {}.fullAutoLowHz) << "a new stream's findings";
        EXPECT_EQ (inspect.deEss().deEssLowHz, DeEssValues {}.deEssLowHz);
        set ("on0", 1.0f);
        return play (slice (2048, 48000 - 2048));
    };

    const auto afterSilence = render (nullptr, false);
    EXPECT_TRUE (bitIdentical (render (&past, false), afterSilence));
    EXPECT_TRUE (bitIdentical (render (&past, true), afterSilence)) << "the findings went";
    EXPECT_LT (juce::Decibels::gainToDecibels (afterSilence.getMagnitude (0, 0, afterSilence.getNumSamples())),
               juce::Decibels::gainToDecibels (present.getMagnitude (0, 2048, 48000 - 2048)) - 0.5f)
        << "the slot cuts";
}

// No display, no wake-ups: the display thread waits for one, and stops working when it closes.
TEST_F (FrameAnalysisTest, TheDisplayThreadWakesOnlyWhileADisplayIsOpen)
{
    processor.displayClosed();
    KivoAudioProcessor instance;
    const KivoProcessorInspector other { instance };
    ASSERT_TRUE (other.displayThreadRunning());
    const auto polls = [&] { return other.exchange().displayPolls.load(); };

    juce::Thread::sleep (200);
    EXPECT_EQ (polls(), 0u);

    instance.displayOpened();
    juce::Thread::sleep (100);
    const auto whileOpen = polls();
    EXPECT_GT (whileOpen, 2u);

    instance.displayClosed();
    juce::Thread::sleep (30);
    const auto afterClosing = polls();
    juce::Thread::sleep (200);
    EXPECT_EQ (polls(), afterClosing);
    processor.displayOpened();
}

TEST_F (FrameAnalysisTest, ANewRateRebuildsTheDisplayBandTable)
{
    feed (sines (512 * 4, 1000.0f, 0.5f), 512);
    prepare (96000.0);
    feed (sines (512, 1000.0f, 0.5f), 512);
    EXPECT_EQ (inspect().bandTableSampleRate(), 96000.0);
    EXPECT_EQ (inspect().displayBands()[79].firstBin, 391);
    EXPECT_EQ (inspect().displayBands()[79].endBin, 427);
}

TEST_F (FrameAnalysisTest, ManualSlotsTrackTheResonanceInTheirBand)
{
    set ("on1", 1.0f);
    set ("lo1", 2000.0f);
    set ("hi1", 5000.0f);
    set ("on2", 1.0f);
    set ("lo2", 1000.0f);
    set ("hi2", 500.0f); // searched as 1000 .. 1150 Hz
    feed (sines (512 * 10, 3000.0f, 0.5f, 1100.0f, 0.1f), 512);

    const auto& t = inspect().tracking (1);
    EXPECT_NEAR (t.trackedHz, 3000.0f, 3.0f);
    EXPECT_FLOAT_EQ (t.proposedAttackMs, 3000.0f / t.trackedHz);
    EXPECT_EQ (t.proposedReleaseMs, 30.0f);
    EXPECT_EQ (t.proposedDepthDb, 16.0f);
    EXPECT_NEAR (inspect().tracking (2).trackedHz, 1100.0f, 10.0f);
    EXPECT_EQ (inspect().tracking (0).trackedHz, 0.0f);      // off: not tracked
    EXPECT_NEAR (status (1).centreHz.load(), 3000.0f, 3.0f); // the bell follows
}

TEST_F (FrameAnalysisTest, OneNaNSampleDoesNotSilenceDeEssing)
{
    set ("on0", 1.0f);
    set ("deess0", 1.0f);

    // A low voice-like tone with bursts of a loud 7 kHz whistle and hiss, sibilance enough
    // for the detector to find and for the slot to cut.
    std::mt19937 random (4);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    const auto speech = [&] (int numSamples)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const bool burst = (i / 4800) % 3 == 2;
            const float t = static_cast<float> (i) / 48000.0f;
            float v = 0.2f * std::sin (6.2831855f * 220.0f * t);
            if (burst)
                v += 0.4f * std::sin (6.2831855f * 7000.0f * t) + noise (random);
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }
        return audio;
    };

    feed (speech (48000 * 2), 512);
    ASSERT_TRUE (inspect().sibilanceState().detecting || status (0).gainReductionDb.load() > 0.0f);

    auto poisoned = speech (512);
    poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 100, std::numeric_limits<float>::quiet_NaN());
    feed (poisoned, 512);

    float mostCutDb = 0.0f;
    const auto after = speech (48000 * 3);
    for (int pos = 0; pos + 512 <= after.getNumSamples(); pos += 512)
    {
        blockThenPoll (after, pos, 512);
        mostCutDb = std::max (mostCutDb, status (0).gainReductionDb.load());
    }
    EXPECT_TRUE (std::isfinite (inspect().deEss().deEssDepthDb));
    EXPECT_TRUE (std::isfinite (inspect().deEss().deEssLowHz));
    for (const float v : inspect().inputSpectrum())
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (mostCutDb, 1.0f);
}

TEST_F (FrameAnalysisTest, FullAutoFindsAResonanceAndCutsIt)
{
    set ("on0", 1.0f);
    set ("full0", 1.0f);
    std::mt19937 random (6);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    juce::AudioBuffer<float> audio (2, 48000 * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float v = noise (random) + 0.3f * std::sin (6.2831855f * 2400.0f * static_cast<float> (i) / 48000.0f);
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    feed (audio, 512);

    EXPECT_EQ (status (0).mode.load(), modeFullAuto);
    EXPECT_NEAR (inspect().target (0).targetHz, 2400.0f, 15.0f);
    EXPECT_NEAR (status (0).lowHz.load(), 2400.0f / 1.35f, 15.0f);
    EXPECT_NEAR (status (0).highHz.load(), 2400.0f * 1.35f, 25.0f);
    EXPECT_NEAR (status (0).centreHz.load(), 2400.0f, 15.0f);
    EXPECT_GT (inspect().tracking (0).proposedDepthDb, 10.0f);
    EXPECT_GT (status (0).gainReductionDb.load(), 3.0f);
}

namespace
{
struct TimelinePlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    juce::int64 timeInSamples = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (timeInSamples);
        return info;
    }
};
} // namespace

// While the host plays, the passes fall at multiples of 512 on its timeline, and when it starts
// playing the stream starts afresh: whatever the instance heard while the transport stood,
// however long, a stretch of the project sounds the same, and so does a first cycle cut in two
// (as Ardour does before the transport rolls).
TEST_F (FrameAnalysisTest, WhileTheHostPlaysPassesFallOnItsTimeline)
{
    const auto project = sines (512 * 24, 7000.0f, 0.3f, 300.0f, 0.3f);

    const auto play = [&] (int stoppedSamples, std::vector<int> firstBlocks)
    {
        KivoAudioProcessor p;
        KivoProcessorInspector { p }.stopDisplayThread();
        for (const auto* id : { "on0", "deess0" })
            p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        p.setPlayConfigDetails (2, 2, 48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        TimelinePlayHead head;
        p.setPlayHead (&head);

        // What the host played before it stopped, or its input while it stands.
        auto before = sines (stoppedSamples, 5000.0f, 0.5f, 900.0f, 0.2f);
        p.processBlock (before, midi);

        auto out = project;
        head.playing = true;
        for (int pos = 0; pos < out.getNumSamples();)
        {
            const int n = firstBlocks.empty() ? std::min (512, out.getNumSamples() - pos) : firstBlocks.front();
            if (! firstBlocks.empty())
                firstBlocks.erase (firstBlocks.begin());
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, n);
            head.timeInSamples = pos;
            p.processBlock (block, midi);
            pos += n;
        }
        p.setPlayHead (nullptr);
        return out;
    };

    const auto reference = play (100, {});
    EXPECT_TRUE (bitIdentical (reference, play (3000, {})));
    EXPECT_TRUE (bitIdentical (reference, play (100, { 368, 144 })));
    EXPECT_FALSE (bitIdentical (reference, project)); // it de-essed
}

// Digital silence teaches the analysis nothing: silence before the audio, however long, gives
// the samples of the audio alone, in every mode.
TEST_F (FrameAnalysisTest, SilenceBeforeTheAudioChangesNothing)
{
    const auto audio = sines (512 * 40, 7000.0f, 0.3f, 1250.0f, 0.3f);
    const std::vector<std::vector<const char*>> modes {
        { "on0" }, { "on0", "auto0" }, { "on0", "deess0" }, { "on0", "full0", "on1", "full1" }
    };
    for (const auto& mode : modes)
    {
        std::vector<juce::AudioBuffer<float>> outputs;
        for (const int silentPasses : { 0, 1, 10, 200 })
        {
            KivoAudioProcessor p;
            KivoProcessorInspector { p }.stopDisplayThread();
            for (const auto* id : mode)
                p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
            p.setPlayConfigDetails (2, 2, 48000.0, 512);
            p.prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> silence (2, 512);
            silence.clear();
            for (int i = 0; i < silentPasses; ++i)
                p.processBlock (silence, midi);
            auto out = audio;
            for (int pos = 0; pos < out.getNumSamples(); pos += 512)
            {
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, 512);
                p.processBlock (block, midi);
            }
            outputs.push_back (out);
        }
        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_TRUE (bitIdentical (outputs[i], outputs.front())) << mode.back() << ", case " << i;
    }
}
