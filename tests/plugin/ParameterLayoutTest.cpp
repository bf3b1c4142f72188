/*
 * Pins down the parameter set the processor publishes: IDs, order, defaults, units, ranges and
 * text conversion. Fixture tests each get a new processor and reach its parameters by ID, while
 * the formatters are also called directly as free functions. JUCE parameters exchange normalised
 * values from 0 to 1, so tests that speak in Hz, ms or dB convert on the way in and out. An ID is
 * a prefix plus a zero-based slot digit, whereas the displayed names count slots from one.
 */
#include "ParameterLayout.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace
{
struct LayoutFixture : ::testing::Test
{
    KivoAudioProcessor processor;

    // Throws on an unknown ID, so a mistyped name ends the test with that ID in the message
    // instead of dereferencing null.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    // Reads the value in the parameter's own unit, not the normalised 0 to 1 one.
    float valueOf (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (LayoutFixture, FortyParametersInSlotOrderWithVersionHintOne)
{
    // Position in this array is the column within a slot. Index 15 gives slot 15 / 10 = 1 and
    // column 15 % 10 = 5, hence ID "lo1", shown as "Slot 2 Low Cut".
    const char* prefixes[] { "on", "atk", "rel", "depth", "q", "lo", "hi", "auto", "deess", "full" };
    const auto& params = processor.getParameters();
    // Has to stop the test on a mismatch, because the loop indexes 40 entries.
    ASSERT_EQ (params.size(), 40);
    for (int i = 0; i < 40; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (prefixes[i % 10]) + juce::String (i / 10));
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        // Compares addresses, not values: the cached pointer for this slot and column must be the
        // very atomic that the parameter state updates.
        EXPECT_EQ (exchangeOf (processor).rawParams[i / 10][i % 10],
                   processor.parameters.getRawParameterValue (ranged->getParameterID()));
    }
    EXPECT_EQ (params[0]->getName (100), "Slot 1 On");
    EXPECT_EQ (params[15]->getName (100), "Slot 2 Low Cut");
    EXPECT_EQ (params[28]->getName (100), "Slot 3 De-Ess");
    EXPECT_EQ (params[39]->getName (100), "Slot 4 Full Auto");
}

TEST_F (LayoutFixture, DefaultsAndLabels)
{
    // The cut frequencies are the only defaults here that differ by slot; both arrays are indexed
    // by slot.
    const float lowCut[] { 90.0f, 300.0f, 1500.0f, 4500.0f };
    const float hiCut[] { 300.0f, 1200.0f, 4500.0f, 9500.0f };
    for (int s = 0; s < 4; ++s)
    {
        const auto d = juce::String (s);
        for (const auto* sw : { "on", "auto", "deess", "full" })
            EXPECT_EQ (valueOf (sw + d), 0.0f) << sw << s;
        EXPECT_FLOAT_EQ (valueOf ("atk" + d), 2.0f);
        EXPECT_FLOAT_EQ (valueOf ("rel" + d), 80.0f);
        EXPECT_FLOAT_EQ (valueOf ("depth" + d), 6.0f);
        EXPECT_FLOAT_EQ (valueOf ("q" + d), 5.0f);
        EXPECT_FLOAT_EQ (valueOf ("lo" + d), lowCut[s]);
        EXPECT_FLOAT_EQ (valueOf ("hi" + d), hiCut[s]);
    }
    EXPECT_EQ (param ("lo1").getLabel(), "Hz");
    EXPECT_EQ (param ("atk1").getLabel(), "ms");
    EXPECT_EQ (param ("rel1").getLabel(), "ms");
    EXPECT_EQ (param ("depth1").getLabel(), "dB");
    EXPECT_EQ (param ("q1").getLabel(), "");
    EXPECT_EQ (param ("on1").getText (1.0f, 0), "On");
}

TEST_F (LayoutFixture, RangesSkewsAndMidpoints)
{
    struct Case
    {
        const char* id;
        // The midpoint is the value at normalised 0.5, and the skew follows as log (0.5) / log
        // ((midpoint - start) / (end - start)). For "atk2", (5 - 0.1) / 99.9 is about 0.04905,
        // which gives about 0.2299. A midpoint halfway along the range, as for "depth2", gives 1.
        float start, end, skew, midpoint;
    };
    const Case cases[] {
        { "atk2", 0.1f, 100.0f, 0.22990455f, 5.0f },      { "rel2", 5.0f, 500.0f, 0.36731407f, 80.0f },
        { "depth2", 0.0f, 24.0f, 1.0f, 12.0f },           { "q2", 0.7f, 18.0f, 0.41836905f, 4.0f },
        { "lo2", 40.0f, 20000.0f, 0.22841826f, 1000.0f }, { "hi2", 40.0f, 20000.0f, 0.22841826f, 1000.0f },
    };
    for (const auto& c : cases)
    {
        const auto& range = param (c.id).getNormalisableRange();
        EXPECT_EQ (range.start, c.start) << c.id;
        EXPECT_EQ (range.end, c.end) << c.id;
        // An interval of zero means the range is continuous, with no snapping to steps.
        EXPECT_EQ (range.interval, 0.0f) << c.id;
        EXPECT_FALSE (range.symmetricSkew) << c.id;
        EXPECT_NEAR (range.skew, c.skew, 1.0e-7f) << c.id;
        // The tolerance scales with the midpoint: 0.01 Hz at 1000 Hz, but 0.00005 ms at 5 ms.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.midpoint, c.midpoint * 1.0e-5f) << c.id;
    }
}

TEST (ParameterText, ValueTexts)
{
    struct Case
    {
        juce::String (*format) (float);
        float value;
        const char* text;
    };
    // The values sit around the format switches. The unrounded value picks the format, so 999.6
    // reads "1000 Hz", not "1.00 kHz", and 9.96 reads "10.0 ms", not "10 ms". Halves round up:
    // 40.5 gives 41 and 12.5 gives 13.
    const Case cases[] {
        { frequencyText, 90.0f, "90 Hz" },      { frequencyText, 999.4f, "999 Hz" },
        { frequencyText, 999.6f, "1000 Hz" },   { frequencyText, 1000.0f, "1.00 kHz" },
        { frequencyText, 1500.0f, "1.50 kHz" }, { frequencyText, 20000.0f, "20.00 kHz" },
        { frequencyText, 40.0f, "40 Hz" },      { frequencyText, 40.5f, "41 Hz" },
        { millisecondsText, 0.1f, "0.1 ms" },   { millisecondsText, 2.0f, "2.0 ms" },
        { millisecondsText, 9.96f, "10.0 ms" }, { millisecondsText, 10.0f, "10 ms" },
        { millisecondsText, 80.0f, "80 ms" },   { millisecondsText, 500.0f, "500 ms" },
        { millisecondsText, 12.5f, "13 ms" },   { decibelsText, 0.0f, "0.0 dB" },
        { decibelsText, 6.0f, "6.0 dB" },       { decibelsText, 24.0f, "24.0 dB" },
        { plainNumberText, 0.7f, "0.7" },       { plainNumberText, 5.0f, "5.0" },
        { plainNumberText, 18.0f, "18.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.text) << c.value;
}

TEST_F (LayoutFixture, ParametersUseTheirTextFunctions)
{
    auto& lo = param ("lo0");
    // getText expects a normalised value, so the frequency is converted first. The "kHz" form
    // shows that the parameter itself uses the frequency formatter.
    EXPECT_EQ (lo.getText (lo.convertTo0to1 (1500.0f), 0), "1.50 kHz");
    auto& atk = param ("atk0");
    EXPECT_EQ (atk.getText (atk.convertTo0to1 (2.0f), 0), "2.0 ms");
    auto& q = param ("q0");
    EXPECT_EQ (q.getText (q.convertTo0to1 (5.0f), 0), "5.0");
}

TEST_F (LayoutFixture, FrequencyTextsParseBackIncludingKilohertz)
{
    // Case, surrounding spaces and a missing "Hz" must not matter; a "k" multiplies by 1000.
    for (const auto* text : { "1.5k", "1.50 kHz", "1500", "1500 Hz", " 1.5 K " })
    {
        auto& hi = param ("hi3");
        // getValueForText returns a normalised value; the tolerance absorbs float rounding through
        // the skewed range.
        EXPECT_NEAR (hi.convertFrom0to1 (hi.getValueForText (text)), 1500.0f, 0.05f) << text;
    }
    auto& lo = param ("lo3");
    EXPECT_NEAR (lo.convertFrom0to1 (lo.getValueForText ("90 Hz")), 90.0f, 0.01f);
    // Text that yields no usable number lands on the range's lower end, and one beyond the range
    // is held at the upper end. Both are exact limits, so no tolerance is needed.
    EXPECT_EQ (lo.convertFrom0to1 (lo.getValueForText ("nan")), 40.0f);
    EXPECT_EQ (lo.convertFrom0to1 (lo.getValueForText ("99 kHz")), 20000.0f);

    // The other parameters' own texts read back through JUCE's default parsing.
    auto& depth = param ("depth3");
    EXPECT_NEAR (depth.convertFrom0to1 (depth.getValueForText ("4.5 dB")), 4.5f, 1.0e-4f);
    auto& rel = param ("rel3");
    EXPECT_NEAR (rel.convertFrom0to1 (rel.getValueForText ("120 ms")), 120.0f, 1.0e-3f);
}
