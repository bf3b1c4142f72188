/*
 * Runs the assignment of spectral peaks and of the sibilance role to slots, pass by pass, on
 * spectra made of single raised bins over a flat floor. A test sets up slots and peaks, calls
 * pass() and reads the targets and bands. The fixture keeps the targets between calls, so what a
 * pass holds, trades or drops depends on the passes before it. A peak stays in the spectrum until
 * its bin is overwritten or the spectrum is rebuilt.
 */
#include "analysis/FullAutoAssignment.h"
#include "SpectrumHelpers.h"
#include "analysis/WindowMedians.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kivo;

namespace
{
constexpr float floorDb = -60.0f; // peaks need at least -65 dB

float hzOfBin (int bin) { return static_cast<float> (bin) * binHz48k; }

struct Assignment : ::testing::Test
{
    FullAutoSlotInputs slots[fullAutoSlots];
    SibilanceDetector sibilance;
    FullAutoTarget targets[fullAutoSlots];
    FullAutoBand bands[fullAutoSlots];
    std::unique_ptr<WindowMedians> medians = std::make_unique<WindowMedians>();
    std::vector<float> spectrum = flatSpectrum (floorDb);

    // The second flag selects full auto and the third de-ess mode; the two frequencies are left at
    // zero here.
    void fullAuto (int slot) { slots[slot] = { true, true, false, 0.0f, 0.0f }; }
    void peak (int bin, float prominenceDb) { spectrum[static_cast<size_t> (bin)] = floorDb + prominenceDb; }
    void pass() { assignFullAuto (slots, sibilance, spectrum.data(), binHz48k, *medians, targets, bands); }
};
} // namespace

TEST_F (Assignment, TakesTheStrongestPeakAndTradesOnlyForFourDbMore)
{
    fullAuto (0);
    peak (43, 12.0f);  // 1008 Hz
    peak (128, 20.0f); // 3000 Hz
    pass();
    EXPECT_EQ (targets[0].targetHz, 3000.0f);
    EXPECT_EQ (targets[0].strengthDb, 20.0f);
    ASSERT_TRUE (bands[0].publish);
    EXPECT_FLOAT_EQ (bands[0].lowHz, 3000.0f / 1.35f);
    EXPECT_FLOAT_EQ (bands[0].highHz, 3000.0f * 1.35f);

    // The held peak has 20 dB, so 23.9 dB is too little to take over, while exactly 4 dB more is
    // enough.
    peak (43, 23.9f);
    pass();
    EXPECT_EQ (targets[0].targetHz, 3000.0f);
    peak (43, 24.0f);
    pass();
    EXPECT_EQ (targets[0].targetHz, hzOfBin (43));
}

TEST_F (Assignment, SlotsStayAFactorOf1_41Apart)
{
    fullAuto (0);
    fullAuto (1);
    peak (43, 20.0f);  // 1008 Hz
    peak (55, 18.0f);  // 1289 Hz, within 1.41 of the first
    peak (213, 10.0f); // 4992 Hz
    // 1289 / 1008 is 1.28, so the second slot must pass over the 18 dB peak and take the weaker
    // one at 4992 Hz.
    pass();
    EXPECT_EQ (targets[0].targetHz, hzOfBin (43));
    EXPECT_EQ (targets[1].targetHz, hzOfBin (213));
}

TEST_F (Assignment, ADriftingPeakKeepsItsTargetWithin1_19)
{
    fullAuto (2);
    targets[2] = { 1000.0f, 20.0f, 0, false };
    peak (47, 20.0f); // 1102 Hz
    pass();
    EXPECT_EQ (targets[2].targetHz, 1000.0f);
    // The band is built around the held 1000 Hz, not the peak at 1102 Hz: 1000 / 1.35 = 740.7 and
    // 1000 * 1.35 = 1350.
    EXPECT_NEAR (bands[2].lowHz, 740.7f, 0.1f);
    EXPECT_NEAR (bands[2].highHz, 1350.0f, 0.01f);

    spectrum = flatSpectrum (floorDb);
    peak (52, 20.0f); // 1219 Hz: beyond 1.19, within 1.25
    pass();
    EXPECT_EQ (targets[2].targetHz, hzOfBin (52));
}

TEST_F (Assignment, AVanishedPeakKeepsItsBandForFiftyPasses)
{
    fullAuto (1);
    peak (128, 20.0f);
    pass();
    spectrum = flatSpectrum (floorDb);
    for (int miss = 1; miss <= 50; ++miss)
    {
        pass();
        ASSERT_EQ (targets[1].targetHz, 3000.0f) << miss;
        ASSERT_TRUE (bands[1].publish);
    }
    // The fifty-first pass in a row without the peak gives the target up.
    pass();
    EXPECT_EQ (targets[1].targetHz, 0.0f);
    EXPECT_FALSE (bands[1].publish);
}

TEST_F (Assignment, SibilanceGoesToAFreeSlotUnlessADeEssSlotHasIt)
{
    sibilance.detecting = true;
    fullAuto (0);
    fullAuto (3);
    peak (43, 20.0f);
    pass();
    // The highest-numbered free slot takes the de-ess role, the other the peak.
    EXPECT_TRUE (targets[3].isDeEss);
    EXPECT_EQ (targets[3].targetHz, sibilance.centroidHz);
    EXPECT_EQ (bands[3].lowHz, sibilance.bandLowHz);
    EXPECT_EQ (bands[3].highHz, sibilance.bandHighHz);
    EXPECT_EQ (targets[0].targetHz, hzOfBin (43));

    // A slot in de-ess mode takes the role away and occupies the sibilance band.
    slots[1] = { true, false, true, 1000.0f, 2000.0f };
    // This peak is 10 dB stronger than the one slot 0 holds, enough for a trade, so only the
    // occupied band keeps both slots from it.
    peak (256, 30.0f); // 6000 Hz, inside the sibilance band
    pass();
    EXPECT_EQ (targets[3].targetHz, 0.0f);
    EXPECT_EQ (targets[0].targetHz, hzOfBin (43));
    EXPECT_NE (targets[3].targetHz, hzOfBin (256));

    // A target that is already inside the band is still followed.
    targets[3] = { hzOfBin (256), 30.0f, 0, false };
    pass();
    EXPECT_EQ (targets[3].targetHz, hzOfBin (256));
    EXPECT_EQ (targets[3].missCount, 0);
}

TEST_F (Assignment, NoSlotInFullAutoClearsTargetsAndScansNothing)
{
    // A leftover target with a 20 dB peak at 1008 Hz, close enough to be followed in full auto, so
    // the zero below shows that the slot's mode decides.
    targets[0] = { 1000.0f, 20.0f, 0, false };
    slots[0] = { true, false, false, 100.0f, 200.0f };
    peak (43, 20.0f);
    pass();
    EXPECT_EQ (targets[0].targetHz, 0.0f);
    EXPECT_FALSE (bands[0].publish);
}
