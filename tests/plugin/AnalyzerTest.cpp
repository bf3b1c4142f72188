#include "ProcessorFixture.h"

#include <limits>
#include <random>

namespace
{
juce::uint32 fakeNowMs = 0;
juce::uint32 fakeClock() { return fakeNowMs; }

struct AnalyzerTest : ProcessorFixture
{
    void SetUp() override
    {
        ProcessorFixture::SetUp(); // the analyzer thread is stopped: every poll is ours
        fakeNowMs = 1000;
        inspect().setMillisecondClock (&fakeClock);
        processor.displayOpened(); // the display's levels are worked out only while one is open
    }

    void TearDown() override { processor.displayClosed(); }

    // One block through the audio path, then one analyzer poll.
    void blockThenPoll (const juce::AudioBuffer<float>& source, int start, int length)
    {
        juce::AudioBuffer<float> block (source.getNumChannels(), length);
        for (int c = 0; c < source.getNumChannels(); ++c)
            block.copyFrom (c, 0, source, c, start, length);
        processor.processBlock (block, midi);
        inspect().pollAnalyzer();
    }

    void feed (const juce::AudioBuffer<float>& source, int blockSize)
    {
        for (int pos = 0; pos + blockSize <= source.getNumSamples(); pos += blockSize)
            blockThenPoll (source, pos, blockSize);
    }

    float bandDb (int k)
    {
        const juce::SpinLock::ScopedLockType lock (exchangeOf (processor).bandLock);
        return exchangeOf (processor).inputBandDb[k];
    }
};
} // namespace

TEST_F (AnalyzerTest, AFullScaleSineReadsZeroDbInItsBin)
{
    feed (sines (512 * 10, 1500.0f, 1.0f), 512);
    const auto& s = inspect().inputSpectrum();
    EXPECT_NEAR (s[64], 0.0f, 0.1f);
    EXPECT_NEAR (s[63], -6.0f, 0.3f);
    EXPECT_NEAR (s[65], -6.0f, 0.3f);
    EXPECT_LT (s[80], -60.0f);
    EXPECT_EQ (inspect().bandTableSampleRate(), 48000.0);
    EXPECT_GT (std::max (bandDb (49), bandDb (50)), -3.0f); // the display bands at 1500 Hz
}

TEST_F (AnalyzerTest, FramesNeed512NewSamples)
{
    const auto audio = sines (8192, 1000.0f, 0.5f);
    blockThenPoll (audio, 0, 256);
    EXPECT_EQ (inspect().inputSpectrum()[43], -100.0f); // no frame yet
    blockThenPoll (audio, 256, 256);
    EXPECT_GT (inspect().inputSpectrum()[43], -60.0f);

    // A 2048-sample block gives one frame, however much it holds.
    const float before = inspect().inputSpectrum()[43];
    blockThenPoll (audio, 512, 2048);
    inspect().pollAnalyzer();
    const float after = inspect().inputSpectrum()[43];
    EXPECT_NE (after, before);
    inspect().pollAnalyzer();
    EXPECT_EQ (inspect().inputSpectrum()[43], after);
}

TEST_F (AnalyzerTest, DisplayHoldsThenFallsWhenAudioStops)
{
    feed (sines (512 * 20, 1000.0f, 0.5f), 512);
    const float level = bandDb (45);
    ASSERT_GT (level, -20.0f);

    fakeNowMs += 150;
    inspect().pollAnalyzer();
    EXPECT_EQ (bandDb (45), level); // held for 150 ms

    fakeNowMs += 1;
    inspect().pollAnalyzer();
    EXPECT_NEAR (bandDb (45), level - 0.8f, 1.0e-4f);
    fakeNowMs += 29;
    inspect().pollAnalyzer();
    EXPECT_NEAR (bandDb (45), level - 0.8f, 1.0e-4f); // one step per 30 ms
    fakeNowMs += 1;
    inspect().pollAnalyzer();
    EXPECT_NEAR (bandDb (45), level - 1.6f, 1.0e-4f);

    const float tracked = exchangeOf (processor).slotTracking[0].trackedHz.load();
    for (int step = 0; step < 200; ++step)
    {
        fakeNowMs += 30;
        inspect().pollAnalyzer();
    }
    EXPECT_EQ (bandDb (45), -100.0f);
    EXPECT_EQ (bandDb (10), -100.0f);
    EXPECT_EQ (exchangeOf (processor).slotTracking[0].trackedHz.load(), tracked);
}

TEST_F (AnalyzerTest, ADisplayThatOpensIsLiveAtOnce)
{
    processor.displayClosed();
    feed (sines (512 * 20, 1000.0f, 0.5f), 512);
    EXPECT_EQ (bandDb (45), -100.0f); // nobody watched: no display levels were worked out

    processor.displayOpened();
    feed (sines (512, 1000.0f, 0.5f), 512);
    const auto& exchange = exchangeOf (processor);
    const juce::SpinLock::ScopedLockType lock (exchange.bandLock);
    EXPECT_GT (exchange.inputBandDb[45], -20.0f);
    // Every slot off: out = in. The input spectrum is smoothed, the output one the frame itself.
    EXPECT_NEAR (exchange.outputBandDb[45], exchange.inputBandDb[45], 2.0f);
}

// During a pause the spectra fall whether or not a display is open; without one, the steps
// are caught up when the audio comes back, and the analysis goes on exactly as with one.
TEST_F (AnalyzerTest, APauseLeavesTheSameAnalysisWithOrWithoutADisplay)
{
    set ("on0", 1.0f);
    set ("deess0", 1.0f);
    const auto before = sines (512 * 20, 7000.0f, 0.3f, 300.0f, 0.3f);
    const auto after = sines (512 * 6, 6500.0f, 0.1f, 300.0f, 0.3f);
    // The fixture's processor has a display open; a new one has none.
    const auto runWithPause = [&] (KivoAudioProcessor& p)
    {
        const KivoProcessorInspector other { p };
        if (&p != &processor)
        {
            other.stopAnalyzer();
            other.setMillisecondClock (&fakeClock);
            p.setPlayConfigDetails (2, 2, 48000.0, 512);
            p.prepareToPlay (48000.0, 512);
            for (const auto* id : { "on0", "deess0" })
                p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        }
        fakeNowMs = 1000;
        const auto blocks = [&] (const juce::AudioBuffer<float>& audio)
        {
            for (int pos = 0; pos < audio.getNumSamples(); pos += 512)
            {
                juce::AudioBuffer<float> block (2, 512);
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, audio, c, pos, 512);
                p.processBlock (block, midi);
                other.pollAnalyzer();
            }
        };
        blocks (before);
        for (int ms = 0; ms < 700; ms += 5) // the pause, polled as the thread does
        {
            fakeNowMs += 5;
            other.pollAnalyzer();
        }
        blocks (after);
        return other.inputSpectrum();
    };

    KivoAudioProcessor unwatched;
    const auto watchedSpectrum = runWithPause (processor);
    const auto unwatchedSpectrum = runWithPause (unwatched);
    EXPECT_EQ (watchedSpectrum, unwatchedSpectrum);
    EXPECT_EQ (exchangeOf (unwatched).deEssBand.load().deEssLowHz, exchangeOf (processor).deEssBand.load().deEssLowHz);
    EXPECT_EQ (exchangeOf (unwatched).slotTracking[0].load().trackedHz,
               exchangeOf (processor).slotTracking[0].load().trackedHz);
}

TEST_F (AnalyzerTest, PollsRarelyWhileNothingNeedsTheResultsAtOnce)
{
    auto& analyzer = inspect().analyzer();
    feed (sines (512 * 2, 1000.0f, 0.5f), 512);
    EXPECT_EQ (analyzer.pollIntervalMs(), 5); // audio comes and a display is open

    // Every slot off and no display: the passes only keep the analysis going, hop by hop,
    // so the polls need only come before a frame's worth of audio (2048 samples, 42 ms).
    processor.displayClosed();
    feed (sines (512 * 2, 1000.0f, 0.5f), 512);
    EXPECT_EQ (analyzer.pollIntervalMs(), 38);
    fakeNowMs += 250;
    inspect().pollAnalyzer();
    EXPECT_EQ (analyzer.pollIntervalMs(), 50); // no audio at all

    set ("on3", 1.0f);
    feed (sines (512, 1000.0f, 0.5f), 512);
    EXPECT_EQ (analyzer.pollIntervalMs(), 5); // a slot uses the results: back at the first poll
    set ("on3", 0.0f);
    processor.displayOpened();
    EXPECT_EQ (analyzer.pollIntervalMs(), 5);
}

// With every slot off and no display, a poll that finds several hops of new audio analyses
// each of them in turn, as an export does: the analysis is the one a pass per block gives.
TEST_F (AnalyzerTest, HopsThatNobodyWaitsForAreAnalysedEachInTurn)
{
    processor.displayClosed();
    KivoAudioProcessor everyBlock;
    const KivoProcessorInspector other { everyBlock };
    other.stopAnalyzer();
    other.setMillisecondClock (&fakeClock);
    everyBlock.setPlayConfigDetails (2, 2, 48000.0, 512);
    everyBlock.prepareToPlay (48000.0, 512);

    const auto audio = sines (512 * 40, 7000.0f, 0.3f, 300.0f, 0.3f);
    for (int pos = 0; pos < audio.getNumSamples(); pos += 512)
    {
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        for (int c = 0; c < 2; ++c)
        {
            a.copyFrom (c, 0, audio, c, pos, 512);
            b.copyFrom (c, 0, audio, c, pos, 512);
        }
        processor.processBlock (a, midi);
        everyBlock.processBlock (b, midi);
        other.pollAnalyzer(); // after every block
        if ((pos / 512) % 4 == 3)
            inspect().pollAnalyzer(); // after every fourth
    }
    EXPECT_EQ (inspect().inputSpectrum(), other.inputSpectrum());
    EXPECT_TRUE (inspect().sibilanceState() == other.sibilanceState());
    processor.displayOpened();
}

TEST_F (AnalyzerTest, ANewRateRebuildsTheBandTableAndKeepsTheSpectra)
{
    feed (sines (512 * 4, 1000.0f, 0.5f), 512);
    const float bin43 = inspect().inputSpectrum()[43];
    prepare (96000.0);
    EXPECT_EQ (inspect().inputSpectrum()[43], bin43);
    feed (sines (512, 1000.0f, 0.5f), 512);
    EXPECT_EQ (inspect().bandTableSampleRate(), 96000.0);
    EXPECT_EQ (inspect().displayBands()[79].firstBin, 391);
    EXPECT_EQ (inspect().displayBands()[79].endBin, 427);
}

TEST_F (AnalyzerTest, ManualSlotsTrackTheResonanceInTheirBand)
{
    set ("on1", 1.0f);
    set ("lo1", 2000.0f);
    set ("hi1", 5000.0f);
    set ("on2", 1.0f);
    set ("lo2", 1000.0f);
    set ("hi2", 500.0f); // searched as 1000 .. 1150 Hz
    feed (sines (512 * 10, 3000.0f, 0.5f, 1100.0f, 0.1f), 512);

    const auto& t = exchangeOf (processor).slotTracking[1];
    EXPECT_NEAR (t.trackedHz.load(), 3000.0f, 3.0f);
    EXPECT_FLOAT_EQ (t.proposedAttackMs.load(), 3000.0f / t.trackedHz.load());
    EXPECT_EQ (t.proposedReleaseMs.load(), 30.0f);
    EXPECT_EQ (t.proposedDepthDb.load(), 16.0f);
    EXPECT_NEAR (exchangeOf (processor).slotTracking[2].trackedHz.load(), 1100.0f, 10.0f);
    EXPECT_EQ (exchangeOf (processor).slotTracking[0].trackedHz.load(), 0.0f); // off: not tracked
    EXPECT_NEAR (status (1).centreHz.load(), 3000.0f, 3.0f);                   // the bell follows
}

TEST_F (AnalyzerTest, OneNaNSampleDoesNotSilenceDeEssing)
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
    EXPECT_TRUE (std::isfinite (exchangeOf (processor).deEssBand.deEssDepthDb.load()));
    EXPECT_TRUE (std::isfinite (exchangeOf (processor).deEssBand.deEssLowHz.load()));
    for (const float v : inspect().inputSpectrum())
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (mostCutDb, 1.0f);
}

TEST_F (AnalyzerTest, FullAutoFindsAResonanceAndCutsIt)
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
    EXPECT_GT (exchangeOf (processor).slotTracking[0].proposedDepthDb.load(), 10.0f);
    EXPECT_GT (status (0).gainReductionDb.load(), 3.0f);
}
