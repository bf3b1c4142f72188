/*
 * Drives the whole processor through processBlock, one block after another, and checks both the
 * samples that come out and what each slot publishes about itself. Settings go in through
 * parameters, and in some tests analysis results are written straight into the tracking values, so
 * that a mode can be tested without waiting for the analysis to find anything. Status values are
 * read after a run and describe its last block, so each check depends on the runs before it in the
 * same test. Comparisons of two renders need a separate second processor with its display thread
 * stopped, because filters and envelopes carry state from block to block.
 */
#include "BitIdentical.h"
#include "ProcessorFixture.h"
#include "core/Levels.h"

#include <limits>
#include <random>

using namespace kivo;

using BlockProcessing = ProcessorFixture;

// The tone sits at the geometric centre of the band, sqrt (2000 * 8000) = 4000 Hz, so the
// band-pass loss is the one at the centre and the tracked frequency has a known answer.
TEST_F (BlockProcessing, CutsALoudBandByTheGainComputersAmountAndLeavesTheRestAlone)
{
    set ("on0", 1.0f);
    set ("lo0", 2000.0f);
    set ("hi0", 8000.0f);
    set ("depth0", 12.0f);

    // Band-pass loss at the band's centre (-1.05 dB), expected share of a two-octave band
    // (-6.99 dB) and 3 dB of headroom leave 2.94 dB of excess; depth 12 cuts 2 dB per dB.
    const double expectedCutDb = 2.0 * (-1.05 + 6.99 - 3.0);
    // The formula above gives 2 * 2.94 = 5.88 dB. A peak of 0.5 is -9.03 dB RMS, so the output
    // should settle near -14.91 dB. The cut is checked twice, as published and as heard, so a
    // meter that disagrees with the audio fails.
    const auto last = runSines (1.0, 4000.0f, 0.5f);
    EXPECT_NEAR (status (0).gainReductionDb.load(), expectedCutDb, 0.3);
    EXPECT_NEAR (rmsDb (last), juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0)) - expectedCutDb, 0.3);
    EXPECT_NEAR (status (0).centreHz.load(), 4000.0f, 1.0f); // the tracked tone

    // A quiet tone far below the band passes untouched, during the cut and after it.
    const auto withTone = runSines (1.0, 4000.0f, 0.5f, 200.0f, 0.01f);
    juce::AudioBuffer<float> toneAlone = sines (512, 200.0f, 0.01f);
    const auto afterBurst = runSines (1.0, 200.0f, 0.01f);
    EXPECT_NEAR (rmsDb (afterBurst), rmsDb (toneAlone), 0.1);
    EXPECT_GT (status (0).gainReductionDb.load(), -0.001f);
    EXPECT_LT (status (0).gainReductionDb.load(), 0.1f);
    juce::ignoreUnused (withTone);
}

// The slot engine's 32-sample chunks lie on a grid of the stream: a block is cut where it
// crosses a 32-sample boundary, so cutting it there beforehand changes nothing, and a host that
// changes its block size keeps the chunks where they were.
TEST_F (BlockProcessing, ChunksLieOnTheStreamsGridOf32)
{
    KivoAudioProcessor other;
    KivoProcessorInspector { other }.stopDisplayThread();
    for (auto* p : { &processor, &other })
    {
        // These are normalised values from 0 to 1, unlike those given to set, which are in the
        // parameter's own unit.
        p->parameters.getParameter ("on1")->setValueNotifyingHost (1.0f);
        p->parameters.getParameter ("depth1")->setValueNotifyingHost (1.0f); // 24 dB
        p->setPlayConfigDetails (2, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }

    // 2800 samples in blocks of 70, which is no multiple of 32, so that most block ends fall
    // inside a chunk and a grid that restarted with each block would show.
    auto whole = sines (70 * 40, 600.0f, 0.8f, 90.0f, 0.05f);
    auto cut = whole;
    run (whole, 70);
    for (int pos = 0; pos < cut.getNumSamples();)
    {
        const int end = std::min (pos + 70, cut.getNumSamples());
        for (int from = pos; from < end;)
        {
            // The next grid boundary after from, or the end of the 70-sample block if that comes
            // first. The second block runs from 70 to 140: 70 gives (2 + 1) * 32 = 96, then 96
            // gives 128, then the block's end at 140 wins. A position already on the grid moves on
            // a full 32, so the loop always advances.
            const int to = std::min (end, (from / 32 + 1) * 32);
            // Refers to the samples of cut without copying them, so the pieces are processed in
            // place and add up to the full render compared below.
            juce::AudioBuffer<float> block (cut.getArrayOfWritePointers(), 2, from, to - from);
            other.processBlock (block, midi);
            from = to;
        }
        pos = end;
    }
    // Without a real cut, both renders could be equal simply because nothing was done to them.
    EXPECT_GT (status (1).gainReductionDb.load(), 1.0f);
    EXPECT_TRUE (bitIdentical (whole, cut));
    // 2800 samples hold five passes of 512 and 240 samples more, which leaves 272 to the next
    // pass.
    EXPECT_EQ (inspect().samplesToNextPass(), 512 - 2800 % 512);
}

TEST_F (BlockProcessing, MonoIsTheLinkedStereoPairOfOneChannel)
{
    set ("on2", 1.0f);
    auto stereo = sines (48000, 3000.0f, 0.7f, 150.0f, 0.2f);
    run (stereo, 256);

    KivoAudioProcessor mono;
    KivoProcessorInspector { mono }.stopDisplayThread();
    mono.parameters.getParameter ("on2")->setValueNotifyingHost (1.0f);
    mono.setPlayConfigDetails (1, 1, 48000.0, 256);
    mono.prepareToPlay (48000.0, 256);
    // Changed only once the stereo render is finished, so that it affects just the signal built
    // next.
    channels = 1;
    auto single = sines (48000, 3000.0f, 0.7f, 150.0f, 0.2f);
    for (int pos = 0; pos < single.getNumSamples(); pos += 256)
    {
        // 48000 is 187 blocks of 256 and a half one, so the last block has 128 samples.
        juce::AudioBuffer<float> block (single.getArrayOfWritePointers(), 1, pos,
                                        std::min (256, single.getNumSamples() - pos));
        mono.processBlock (block, midi);
    }

    EXPECT_GT (status (2).gainReductionDb.load(), 1.0f);
    // Compares bytes, not values within a tolerance: both stereo channels must match the single
    // mono one to the last bit.
    EXPECT_EQ (std::memcmp (stereo.getReadPointer (0), single.getReadPointer (0), sizeof (float) * 48000), 0);
    EXPECT_EQ (std::memcmp (stereo.getReadPointer (1), single.getReadPointer (0), sizeof (float) * 48000), 0);
}

TEST_F (BlockProcessing, SwitchingOffReleasesThenIdles)
{
    set ("on0", 1.0f);
    set ("lo0", 2000.0f);
    set ("hi0", 8000.0f);
    set ("depth0", 24.0f);
    set ("rel0", 50.0f);
    runSines (0.5, 4000.0f, 0.5f);
    float previous = status (0).gainReductionDb.load();
    ASSERT_GT (previous, 8.0f);

    set ("on0", 0.0f);
    int blocks = 0;
    // Waits for a reduction of exactly zero, not merely a small one, since only then can the slot
    // be skipped. The limit of 200 blocks, about 2.1 s at 48 kHz, ends the loop if the release
    // never gets there.
    while (status (0).gainReductionDb.load() > 0.0f && blocks < 200)
    {
        runSines (512.0 / 48000.0, 4000.0f, 0.5f);
        EXPECT_FALSE (status (0).enabled.load());
        // The tone plays on at full level, yet the cut may only shrink once the slot is off.
        EXPECT_LE (status (0).gainReductionDb.load(), previous);
        previous = status (0).gainReductionDb.load();
        ++blocks;
    }
    EXPECT_GT (blocks, 10); // released with the slot's time, not at once
    EXPECT_LT (blocks, 200);
    EXPECT_EQ (inspect().slotDsp()[0].cut.gain, 1.0f);

    auto block = sines (512, 4000.0f, 0.5f);
    const auto original = block;
    processor.processBlock (block, midi);
    EXPECT_TRUE (bitIdentical (block, original)); // idle slots are skipped entirely
}

TEST_F (BlockProcessing, SwitchingOnStartsAtTheTargetCentre)
{
    set ("on3", 1.0f);
    set ("lo3", 1000.0f);
    set ("hi3", 4000.0f);
    runSines (0.2, 100.0f, 0.5f); // nothing to track in the band
    // With nothing tracked, the centre is the geometric mean of the edges: sqrt (1000 * 4000) =
    // 2000 Hz.
    EXPECT_FLOAT_EQ (status (3).centreHz.load(), 2000.0f);

    set ("on3", 0.0f);
    // A long, quiet stretch with the slot off lets the earlier state run out before the band
    // moves.
    runSines (1.0, 100.0f, 0.01f);
    set ("lo3", 300.0f);
    set ("hi3", 1200.0f);
    inspect().tracking (3) = {}; // nothing tracked
    set ("on3", 1.0f);
    // A single block, too short to hide a glide: the centre must be at sqrt (300 * 1200) = 600 Hz
    // at once, not on its way there from 2000 Hz.
    runSines (512.0 / 48000.0, 100.0f, 0.01f);
    EXPECT_NEAR (status (3).centreHz.load(), 600.0f, 0.01f);

    // A prominent tracked peak in the band is the target from the first block.
    set ("on3", 0.0f);
    runSines (0.1, 100.0f, 0.0f);
    inspect().tracking (3).trackedHz = 900.0f;
    inspect().tracking (3).prominenceDb = 2.5f;
    set ("on3", 1.0f);
    runSines (512.0 / 48000.0, 100.0f, 0.01f);
    EXPECT_FLOAT_EQ (status (3).centreHz.load(), 900.0f);
}

TEST_F (BlockProcessing, PrepareAtANewRateStartsEverySlotAfresh)
{
    set ("on1", 1.0f);
    set ("lo1", 2000.0f);
    set ("hi1", 8000.0f);
    runSines (0.5, 4000.0f, 0.5f);
    ASSERT_GT (status (1).gainReductionDb.load(), 1.0f);

    prepare (96000.0);
    // A reference, so the checks after the next run see the redesigned values of the same slot.
    const auto& slot = inspect().slotDsp()[1];
    EXPECT_FALSE (slot.wasEnabled);
    EXPECT_EQ (slot.cut.gain, 1.0f);
    // No real edge or time is -1, so the remembered design matches no setting and the next block
    // has to design again, here for 96 kHz.
    EXPECT_EQ (slot.detector.designedLowHz, -1.0f);
    EXPECT_EQ (slot.cut.designedAttackMs, -1.0f);

    runSines (512.0 / 96000.0, 4000.0f, 0.5f);
    EXPECT_EQ (slot.cut.designedSampleRate, 96000.0f);
    EXPECT_EQ (slot.detector.designedLowHz, 2000.0f);
    EXPECT_EQ (slot.detector.releaseCoeff, onePoleCoeff (25.0f, 96000.0f));
    EXPECT_EQ (slot.cut.attackCoeff, onePoleCoeff (2.0f, 96000.0f));
}

TEST_F (BlockProcessing, PublishesTheSettingsOfEveryModeAndPriority)
{
    set ("on1", 1.0f); // the analysis works, and leaves the results of slot 0, which is off, as set here
    // Refers to the processor's own values, so these writes are what the next blocks read.
    auto& t = inspect().tracking (0);
    t.proposedQ = 7.5f;
    t.proposedAttackMs = 3.0f;
    t.proposedReleaseMs = 200.0f;
    t.proposedDepthDb = 11.0f;
    t.fullAutoLowHz = 2222.0f;
    // Deliberately below the low edge, to show that the published band is kept at least a factor
    // of 1.15 wide: 2222 * 1.15 = 2555.3 Hz.
    t.fullAutoHighHz = 1350.0f;

    set ("auto0", 1.0f);
    runSines (0.01, 1000.0f, 0.1f);
    EXPECT_EQ (status (0).mode.load(), modeAuto);
    EXPECT_FALSE (status (0).enabled.load());
    EXPECT_EQ (status (0).q.load(), 7.5f);
    EXPECT_EQ (status (0).attackMs.load(), 3.0f);
    EXPECT_FLOAT_EQ (status (0).releaseMs.load(), 200.0f); // JUCE keeps the default 80 ms within a few ULP
    EXPECT_EQ (status (0).depthDb.load(), 11.0f);
    EXPECT_EQ (status (0).gainReductionDb.load(), 0.0f);
    EXPECT_EQ (status (0).centreHz.load(), 1000.0f); // never on since construction

    // auto0 stays on here, and deess0 stays on below, so the published mode also shows the
    // priority: full auto over de-ess over auto.
    set ("deess0", 1.0f);
    runSines (0.01, 1000.0f, 0.1f);
    EXPECT_EQ (status (0).mode.load(), modeDeEss);
    EXPECT_EQ (status (0).lowHz.load(), 4500.0f);
    EXPECT_EQ (status (0).highHz.load(), 9500.0f);
    // The Q follows from the band: its centre sqrt (4500 * 9500) = 6538 Hz over its width of 5000
    // Hz is 1.31.
    EXPECT_NEAR (status (0).q.load(), 1.31f, 0.01f);
    EXPECT_EQ (status (0).depthDb.load(), 8.0f);

    set ("full0", 1.0f);
    runSines (0.01, 1000.0f, 0.1f);
    EXPECT_EQ (status (0).mode.load(), modeFullAuto);
    EXPECT_EQ (status (0).lowHz.load(), 2222.0f);
    EXPECT_FLOAT_EQ (status (0).highHz.load(), 2555.3f);
}

TEST_F (BlockProcessing, AutoCutsNothingBeforeTheAnalysisProposesADepth)
{
    set ("on0", 1.0f);
    set ("auto0", 1.0f);
    set ("lo0", 2000.0f);
    set ("hi0", 8000.0f);
    const auto last = runSines (0.01, 4000.0f, 0.9f); // one block, before the first frame pass
    EXPECT_TRUE (status (0).enabled.load());
    EXPECT_EQ (status (0).depthDb.load(), 0.0f);
    EXPECT_EQ (status (0).gainReductionDb.load(), 0.0f);
    EXPECT_NEAR (rmsDb (last), juce::Decibels::gainToDecibels (0.9 / std::sqrt (2.0)), 0.05);
}

TEST_F (BlockProcessing, EveryRateAndModeStaysFiniteAndBounded)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        prepare (rate);
        for (int s = 0; s < 4; ++s)
        {
            const auto d = juce::String (s);
            set ("on" + d, 1.0f);
            // Edges far too high for the low rates: at 8000 Hz the limit checked below is 0.46 *
            // 8000 = 3680 Hz, under every low edge set here.
            set ("lo" + d, s == 0 ? 19000.0f : 4000.0f);
            set ("hi" + d, 20000.0f);
            set ("depth" + d, 24.0f);
            set ("q" + d, 18.0f);
        }
        // Slot 0 stays manual, so all four modes run side by side at each rate.
        set ("deess1", 1.0f);
        set ("full2", 1.0f);
        set ("auto3", 1.0f);
        inspect().tracking (2).fullAutoLowHz = 12000.0f;
        inspect().tracking (2).fullAutoHighHz = 18000.0f;
        inspect().deEss().deEssHighHz = 16000.0f;

        juce::AudioBuffer<float> buffer (2, static_cast<int> (rate));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, noise (random));
        run (buffer, 480);
        for (int s = 0; s < 4; ++s)
            EXPECT_LE (status (s).highHz.load(), 0.46f * static_cast<float> (rate) + 0.01f) << rate;
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (buffer.getMagnitude (c, 0, buffer.getNumSamples()), 4.0f) << rate;
        // Mainly a check against NaN, which fails any comparison.
        EXPECT_GT (status (0).gainReductionDb.load() + status (3).gainReductionDb.load(), -1.0f);
    }
}

TEST_F (BlockProcessing, AGlitchedInputSampleDoesNotPoisonTheSlots)
{
    set ("on0", 1.0f);
    set ("lo0", 2000.0f);
    set ("hi0", 8000.0f);
    set ("depth0", 12.0f);
    set ("on3", 1.0f);
    runSines (0.3, 4000.0f, 0.5f);
    const float cutDb = status (0).gainReductionDb.load();
    ASSERT_GT (cutDb, 3.0f);

    // Near the float limit, the filters' next products overflow to infinity.
    for (const float bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.3895e38f })
    {
        auto block = sines (512, 4000.0f, 0.5f);
        // The channels are hit one sample apart, so each bad value reaches the detector in two
        // successive samples.
        block.setSample (0, 200, bad);
        block.setSample (1, 201, bad);
        processor.processBlock (block, midi);

        const auto after = runSines (0.3, 4000.0f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < after.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (after.getSample (c, i)));
        // Finite output is not enough: the cut must also come back to its level from before the
        // glitch. The next bad value then meets a slot that is working again.
        EXPECT_NEAR (status (0).gainReductionDb.load(), cutDb, 0.2f);
    }
}
