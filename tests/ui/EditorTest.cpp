/*
 * Checks the plug-in's editor from the outside: its layout at several sizes, how its controls and
 * the parameters affect each other, when it does its periodic work, and what it draws. Most tests
 * share a fixture that owns a processor and at most one editor, and reach inner parts through the
 * inspector classes. They change parameters as a host would, or write the slot status directly,
 * then run the editor's tick by hand and look at the controls. Geometry and text helpers are
 * tested as plain functions, without an editor.
 */
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "ParameterLayout.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <X11/Xlib.h>

using namespace kivo;

namespace
{
using Rect = juce::Rectangle<int>;

struct EditorFixture : ::testing::Test
{
    // Declared before the editor, so that it is destroyed after it.
    KivoAudioProcessor processor;
    std::unique_ptr<KivoAudioProcessorEditor> editor;

    void SetUp() override
    {
        // With the display thread stopped, a test decides for itself when display data is
        // processed, as the rendering test does with pollDisplay().
        KivoProcessorInspector { processor }.stopDisplayThread();
        // The last editor size is kept for the whole process and would carry over from one test to
        // the next, making the expected default of 936 x 558 depend on their order.
        KivoEditorInspector::forgetProcessWideSize();
    }

    // Call close() before opening again: createEditorIfNeeded() returns the active editor if there
    // is one, which would be the pointer already held. A failed assertion here leaves only this
    // helper, not the test that called it.
    void open()
    {
        editor.reset (static_cast<KivoAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void close()
    {
        processor.editorBeingDeleted (editor.get()); // as the host's wrapper does
        editor.reset();
    }

    // Also closes the editor when a failed assertion has ended the test early.
    void TearDown() override
    {
        if (editor != nullptr)
            close();
    }

    // Refers to the current editor, so it needs open() first and must not be kept past close().
    KivoEditorInspector inspect() { return { *editor }; }
    KivoPanelInspector panel (int k) { return { inspect().panel (k) }; }
};
} // namespace

TEST_F (EditorFixture, LayoutAtTheListedSizes)
{
    struct Case
    {
        int width, height;
        // An empty content rectangle means that the row does not check it.
        Rect content, analyzer;
        int panelXs[4], panelY, panelWidth, panelHeight;
    };
    // The rows are written out because rounding the 1040 row does not give the others: at 936 the
    // factor is 0.9, and 0.9 x 1004 = 903.6 appears as 904, but 0.9 x 271 = 243.9 as 243.
    const Case cases[] {
        { 936, 558, { 11, 25, 914, 522 }, { 16, 30, 904, 245 }, { 16, 243, 470, 697 }, 282, 220, 260 },
        { 1040, 620, { 12, 28, 1016, 580 }, { 18, 34, 1004, 272 }, { 18, 271, 524, 777 }, 314, 245, 288 },
        { 655, 390, {}, { 12, 22, 631, 171 }, { 12, 171, 330, 489 }, 198, 154, 180 },
        { 1872, 1116, {}, { 33, 61, 1806, 490 }, { 33, 488, 943, 1398 }, 565, 441, 518 },
    };
    open();
    for (const auto& c : cases)
    {
        // One editor goes through all the sizes, up and down, so a layout that depended on the
        // size before it would show. setSize() lays the children out before it returns.
        editor->setSize (c.width, c.height);
        if (! c.content.isEmpty())
        {
            EXPECT_EQ (inspect().contentArea(), c.content) << c.width;
        }
        EXPECT_EQ (inspect().analyzer().getBounds(), c.analyzer) << c.width;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (inspect().panel (k).getBounds(), Rect (c.panelXs[k], c.panelY, c.panelWidth, c.panelHeight))
                << c.width << " panel " << k;
        // The scale is the width over 1040, so the default width of 936 gives 0.9.
        EXPECT_FLOAT_EQ (inspect().analyzer().scale, static_cast<float> (c.width) / 1040.0f);
    }
}

TEST_F (EditorFixture, PanelLayoutAtDefaultAndUnitScale)
{
    struct Case
    {
        int width, height;
        // The modes are in the order auto, deess, full. All rectangles are relative to the panel.
        Rect on, modes[3];
        int knobXs[3], captionYs[2], knobYs[2], cellWidth, captionHeight, knobHeight, textBoxWidth, textBoxHeight;
        Rect meter, readout;
    };
    // Each caption ends where its knob begins (55 + 11 = 66 and 138 + 11 = 149 in the first row),
    // and the meter ends where the readout begins (225 + 9 = 234).
    const Case cases[] {
        { 936,
          558,
          { 173, 5, 40, 22 },
          { { 9, 31, 64, 20 }, { 77, 31, 64, 20 }, { 145, 31, 66, 20 } },
          { 7, 75, 143 },
          { 55, 138 },
          { 66, 149 },
          68,
          11,
          72,
          63,
          13,
          { 7, 225, 206, 9 },
          { 7, 234, 206, 14 } },
        { 1040,
          620,
          { 193, 6, 44, 24 },
          { { 10, 34, 72, 22 }, { 86, 34, 72, 22 }, { 162, 34, 73, 22 } },
          { 8, 84, 160 },
          { 60, 152 },
          { 72, 164 },
          76,
          12,
          80,
          70,
          14,
          { 8, 248, 229, 10 },
          { 8, 258, 229, 16 } },
    };
    open();
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto p = panel (0);
        EXPECT_EQ (p.onButton().getBounds(), c.on) << c.width;
        EXPECT_EQ (p.autoButton().getBounds(), c.modes[0]) << c.width;
        EXPECT_EQ (p.deessButton().getBounds(), c.modes[1]) << c.width;
        EXPECT_EQ (p.fullButton().getBounds(), c.modes[2]) << c.width;
        for (int i = 0; i < 6; ++i)
        {
            // The six knobs stand in two rows of three: knob 4 is row 1, column 1, so at width 936
            // it lies at x 75, y 149.
            const int row = i / 3, col = i % 3;
            EXPECT_EQ (p.caption (i).getBounds(), Rect (c.knobXs[col], c.captionYs[row], c.cellWidth, c.captionHeight))
                << c.width << " caption " << i;
            EXPECT_EQ (p.knob (i).getBounds(), Rect (c.knobXs[col], c.knobYs[row], c.cellWidth, c.knobHeight))
                << c.width << " knob " << i;
            EXPECT_EQ (p.knob (i).getTextBoxWidth(), c.textBoxWidth);
            EXPECT_EQ (p.knob (i).getTextBoxHeight(), c.textBoxHeight);
        }
        EXPECT_EQ (p.meterArea(), c.meter) << c.width;
        EXPECT_EQ (p.readout().getBounds(), c.readout) << c.width;
    }
}

TEST_F (EditorFixture, ModeButtonsExcludeEachOther)
{
    open();
    auto p = panel (1);
    // Stands in for a user's click: the synchronous notification runs the button's handlers before
    // the call returns, so the parameters can be read straight after it, without a tick.
    const auto click = [] (juce::Button& b) { b.setToggleState (! b.getToggleState(), juce::sendNotificationSync); };
    const auto on = [this] (const char* id) { return processor.parameters.getRawParameterValue (id)->load() > 0.5f; };

    click (p.autoButton());
    EXPECT_TRUE (on ("auto1"));
    click (p.deessButton());
    EXPECT_TRUE (on ("deess1"));
    EXPECT_FALSE (on ("auto1"));
    EXPECT_FALSE (on ("full1"));
    // The button that was switched off goes dark with its parameter, also without a tick.
    EXPECT_FALSE (p.autoButton().getToggleState());

    click (p.deessButton()); // off again: all three off, manual mode
    EXPECT_FALSE (on ("deess1"));
    EXPECT_FALSE (on ("auto1"));
    EXPECT_FALSE (on ("full1"));

    click (p.fullButton());
    click (p.autoButton());
    EXPECT_TRUE (on ("auto1"));
    EXPECT_FALSE (on ("full1"));
    EXPECT_FALSE (on ("auto0")); // other slots untouched
}

// Only a user's click on a mode button switches the other modes off. Changes from the host
// (automation, a project load, undo, its generic view) leave every value as the host set it,
// with the editor open as with it closed, and the buttons show them, the mode in effect lit.
TEST_F (EditorFixture, HostModeChangesLandAsSetWithTheEditorOpenOrClosed)
{
    using Steps = std::vector<std::pair<const char*, float>>;
    // Each sequence ends with two modes on, which clicks on the buttons would not leave behind.
    // The second, for example, switches deess1 off again and ends with auto1 and full1.
    const Steps sequences[] {
        { { "auto1", 1 }, { "full1", 1 } },
        { { "deess1", 1 }, { "auto1", 1 }, { "full1", 1 }, { "deess1", 0 } },
        { { "full1", 1 }, { "full1", 0 }, { "auto1", 1 }, { "deess1", 1 } },
        { { "on1", 1 }, { "deess1", 1 }, { "full1", 1 }, { "auto1", 1 }, { "full1", 0 } },
    };
    const auto value = [this] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };

    for (const auto& steps : sequences)
        for (const bool editorOpen : { false, true })
        {
            // The processor lives through all the runs, so its switches go back to 0 before each
            // one, while no editor is open.
            for (const auto* id : { "on1", "auto1", "deess1", "full1" })
                processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
            if (editorOpen)
                open();

            // Built from the same zeros by the steps alone: the last value set for a parameter is
            // the one expected, and a parameter not named stays at 0.
            std::map<juce::String, float> expected { { "on1", 0 }, { "auto1", 0 }, { "deess1", 0 }, { "full1", 0 } };
            for (const auto& [id, v] : steps)
            {
                processor.parameters.getParameter (id)->setValueNotifyingHost (v);
                expected[id] = v;
            }

            const auto what = juce::String (editorOpen ? "editor open, " : "editor closed, ") +
                              juce::String (static_cast<int> (steps.size())) + " steps";
            // Read before the tick, so these are the values as the host's calls left them.
            for (const auto& [id, v] : expected)
                EXPECT_EQ (value (id.toRawUTF8()), v) << what << ": " << id;
            if (editorOpen)
            {
                inspect().tick(); // the controls follow their parameters on the editor's tick
                auto p = panel (1);
                EXPECT_EQ (p.autoButton().getToggleState(), expected["auto1"] > 0.5f) << what;
                EXPECT_EQ (p.deessButton().getToggleState(), expected["deess1"] > 0.5f) << what;
                EXPECT_EQ (p.fullButton().getToggleState(), expected["full1"] > 0.5f) << what;

                // One mode is lit: the one in effect; a switch it overrules shows fainter.
                const int mode =
                    slotModeFor (expected["auto1"] > 0.5f, expected["deess1"] > 0.5f, expected["full1"] > 0.5f);
                // Indexed by the slot mode. Entry 0 is manual mode, which has no button, so the
                // loop below starts at modeAuto.
                juce::TextButton* modeButtons[] { nullptr, &p.autoButton(), &p.deessButton(), &p.fullButton() };
                const auto litAlpha = [] (juce::TextButton* b)
                { return b->findColour (juce::TextButton::buttonOnColourId).getFloatAlpha(); };
                for (int m = modeAuto; m <= modeFullAuto; ++m)
                {
                    // A lit button means that some mode is switched on, so the mode in effect is
                    // then expected to have a button to compare with.
                    if (m != mode && modeButtons[m]->getToggleState())
                    {
                        // Fainter means less than half the alpha of the button in effect.
                        EXPECT_LT (litAlpha (modeButtons[m]), 0.5f * litAlpha (modeButtons[mode]))
                            << what << ", mode " << m;
                    }
                }
                close();
            }
        }
}

// The panel's outline shows its ON switch: a change from the host repaints the panel at once,
// not only when something else happens to repaint it.
// Controls follow their parameters on the editor's next tick (nothing listens to a parameter,
// so automation runs no editor code on the audio thread): the outline with the on switch,
// the knobs with their values.
TEST_F (EditorFixture, ControlsAndOutlineFollowTheHostOnTheNextTick)
{
    // Put in place of the panel's cached image, it is told of each repaint request, so repaints
    // can be counted without a window. Returning true lets the request carry on as usual.
    struct RepaintCounter final : juce::CachedComponentImage
    {
        int wholePanel = 0;
        juce::Rectangle<int> bounds;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++wholePanel > 0; }
        // A repaint of a child, such as a knob, arrives here as a smaller area and does not count;
        // only an area that covers the whole panel does.
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            wholePanel += area.contains (bounds) ? 1 : 0;
            return true;
        }
        void releaseResources() override {}
    };

    open();
    auto& slotPanel = inspect().panel (3);
    auto* counter = new RepaintCounter();
    // In the panel's own coordinates, like the areas passed to invalidate(), and taken once, so
    // the panel must keep its size during the test.
    counter->bounds = slotPanel.getLocalBounds();
    slotPanel.setCachedComponentImage (counter); // the panel owns it from here on

    for (const float on : { 1.0f, 0.0f, 1.0f })
    {
        // Starting from 0 each time keeps an earlier repaint from passing for this one.
        counter->wholePanel = 0;
        processor.parameters.getParameter ("on3")->setValueNotifyingHost (on);
        inspect().tick();
        EXPECT_GT (counter->wholePanel, 0) << "on " << on;
    }
    // This deletes the counter, which must not be used from here on.
    slotPanel.setCachedComponentImage (nullptr);

    auto* depth = processor.parameters.getParameter ("depth3");
    // Hosts set normalised values, so the 17.5 is converted first; the knob and the raw parameter
    // are then compared in the parameter's own units.
    depth->setValueNotifyingHost (depth->convertTo0to1 (17.5f));
    inspect().tick();
    EXPECT_FLOAT_EQ (static_cast<float> (panel (3).knob (2).getValue()), 17.5f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("depth3")->load(), 17.5f); // showing it set nothing
}

TEST_F (EditorFixture, KnobsReadoutAndDimmingFollowTheMode)
{
    open();
    auto p = panel (2);
    // Writes the figures that the readout shows directly into slot 2's status, so no audio has to
    // be processed.
    auto& status = exchangeOf (processor).slotStatus[2];
    status.attackMs = 2.0f;
    status.releaseMs = 80.0f;
    status.depthDb = 6.0f;
    status.q = 5.0f;

    struct Case
    {
        bool on;
        const char* mode;
        bool timesEnabled, bandEnabled, readout;
    };
    // Auto leaves knobs 4 and 5 to the user, while deess and full disable them. The last row has a
    // mode set but the slot off: everything is disabled and the readout hidden.
    const Case cases[] {
        { false, nullptr, false, false, false }, { true, nullptr, true, true, false },
        { true, "auto2", true, true, true },     { true, "deess2", true, false, true },
        { true, "full2", true, false, true },    { false, "full2", false, false, false },
    };
    for (const auto& c : cases)
    {
        // Parameter changes from the host do not switch the other modes off, so the mode of the
        // row before has to be cleared by hand. Otherwise deess2 would still be on in the full2
        // rows.
        for (const auto* id : { "auto2", "deess2", "full2" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        if (c.mode != nullptr)
            processor.parameters.getParameter (c.mode)->setValueNotifyingHost (1.0f);
        processor.parameters.getParameter ("on2")->setValueNotifyingHost (c.on ? 1.0f : 0.0f);
        inspect().tick();

        for (int i : { 0, 1, 2, 3 })
            EXPECT_EQ (p.knob (i).isEnabled(), c.timesEnabled) << (c.mode ? c.mode : "manual") << " knob " << i;
        EXPECT_EQ (p.knob (4).isEnabled(), c.bandEnabled) << (c.mode ? c.mode : "manual");
        EXPECT_EQ (p.knob (5).isEnabled(), c.bandEnabled);
        EXPECT_EQ (p.readout().isVisible(), c.readout) << (c.mode ? c.mode : "manual");
        if (c.readout)
        {
            EXPECT_EQ (p.readout().getText(), "2.0ms  80ms  6.0dB  Q5.0");
        }
        const auto face = p.autoButton().findColour (juce::TextButton::buttonColourId);
        // 0.35 x 255 = 89.25, held as 89.
        EXPECT_EQ (face.getAlpha(), c.on ? 255 : 89); // 35 % when the slot is off
    }
}

TEST (SlotPanelText, ReadoutAndMeterTexts)
{
    EXPECT_EQ (readoutText (2.0f, 80.0f, 6.0f, 5.0f), "2.0ms  80ms  6.0dB  Q5.0");
    // The number of decimals follows from the value before rounding: 9.96 is below 10, so it keeps
    // one decimal and reads 10.0, while 10 itself has none.
    EXPECT_EQ (millisecondsNumber (9.96f), "10.0");
    EXPECT_EQ (millisecondsNumber (10.0f), "10");
    EXPECT_EQ (millisecondsNumber (500.0f), "500");
    // A half is rounded up, not to the nearest even number.
    EXPECT_EQ (millisecondsNumber (12.5f), "13");
    EXPECT_EQ (readoutText (0.5f, 30.0f, 0.0f, 18.0f), "0.5ms  30ms  0.0dB  Q18.0");
    // Gain reduction is held as a positive amount and shown with a minus sign.
    EXPECT_EQ (meterText (4.26f), "-4.3 dB");
    EXPECT_EQ (meterText (25.0f), "-25.0 dB");
}

TEST_F (EditorFixture, MeterTakesOnlyChangesAboveAFifthOfADecibelTenth)
{
    open();
    auto p = panel (0);
    auto& status = exchangeOf (processor).slotStatus[0];
    // Too small a step from the initial 0, so the meter stays where it is.
    status.gainReductionDb = 0.04f;
    inspect().tick();
    EXPECT_EQ (p.shownGainReductionDb(), 0.0f);
    status.gainReductionDb = 0.2f;
    inspect().tick();
    EXPECT_EQ (p.shownGainReductionDb(), 0.2f);
    // Again only 0.04 away from the 0.2 on show, so it is ignored, although a value this high was
    // taken when it came from 0.
    status.gainReductionDb = 0.24f;
    inspect().tick();
    EXPECT_EQ (p.shownGainReductionDb(), 0.2f);
    status.gainReductionDb = 4.26f;
    inspect().tick();
    EXPECT_EQ (p.shownGainReductionDb(), 4.26f);
}

TEST_F (EditorFixture, RemembersItsSizePerProcessAndPerInstance)
{
    open();
    EXPECT_EQ (editor->getWidth(), 936);
    // Stores the size in two places, for the process and in this processor; both are checked
    // below.
    editor->setSize (1300, 775);
    close();
    // The size outlives the editor, since the processor holds it.
    EXPECT_EQ (processor.getStoredEditorSize().width, 1300);
    EXPECT_EQ (processor.getStoredEditorSize().height, 775);

    // Another instance in the same process opens at the process-wide size.
    KivoAudioProcessor other;
    // This instance has a stored size of its own, but the process-wide 1300 x 775 takes
    // precedence.
    other.storeEditorSize (936, 558);
    std::unique_ptr<juce::AudioProcessorEditor> second (other.createEditorIfNeeded());
    EXPECT_EQ (second->getWidth(), 1300);
    EXPECT_EQ (second->getHeight(), 775);
    // The same order as in close(): the processor is told while the editor still exists.
    other.editorBeingDeleted (second.get());
    second.reset();

    // Before any editor was laid out in the process, the instance's stored size counts,
    // if it lies inside the limits.
    struct Case
    {
        int storedWidth, storedHeight, width, height;
    };
    // A size outside the limits is replaced as a whole by the default: 600 is below the least
    // width of 655, and 2000 x 1200 exceeds both maxima. 1000 x 1000 is inside them and is kept,
    // although it does not have the editor's aspect ratio.
    const Case cases[] {
        { 1300, 775, 1300, 775 }, { 600, 400, 936, 558 }, { 2000, 1200, 936, 558 }, { 1000, 1000, 1000, 1000 }
    };
    for (const auto& c : cases)
    {
        // The editor of the round before set the process-wide size again, and that would win over
        // the stored one.
        KivoEditorInspector::forgetProcessWideSize();
        processor.storeEditorSize (c.storedWidth, c.storedHeight);
        open();
        EXPECT_EQ (editor->getWidth(), c.width) << c.storedWidth;
        EXPECT_EQ (editor->getHeight(), c.height) << c.storedWidth;
        close();
    }
}

TEST_F (EditorFixture, ResizingKeepsTheRatioAndLimits)
{
    open();
    const auto& constrainer = inspect().constrainer();
    // The limits are 0.7 and 2 times the default size: 655.2 and 390.6 cut to whole pixels, and
    // 1872 x 1116.
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 936.0 / 558.0);
    EXPECT_EQ (constrainer.getMinimumWidth(), 655);
    EXPECT_EQ (constrainer.getMinimumHeight(), 390);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1872);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1116);
    EXPECT_TRUE (editor->isResizable());

    // Far too wide and far too flat at once, so both a maximum and a minimum come into play.
    juce::Rectangle<int> bounds (0, 0, 3000, 100);
    // checkBounds() is not const and corrects the rectangle in place. The last four flags are top,
    // left, bottom and right: this is a drag of the lower right corner.
    const_cast<juce::ComponentBoundsConstrainer&> (constrainer)
        .checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                      false, false, true, true);
    EXPECT_LE (bounds.getWidth(), 1872);
    EXPECT_GE (bounds.getHeight(), 390);
}

TEST (LookAndFeel, KnobGeometryAndFonts)
{
    // The rotary area of a knob at the default size (68 x 72 less a 13-pixel text box).
    auto k = KivoLookAndFeel::knobGeometry (0, 0, 68, 59);
    // Both sizes fit half the shorter side less 4: 59 / 2 - 4 = 25.5 here and 41 / 2 - 4 = 16.5
    // below. The line width is 0.14 of the radius, 3.57, and the arc lies half a line further in,
    // at 23.715.
    EXPECT_FLOAT_EQ (k.radius, 25.5f);
    EXPECT_NEAR (k.lineWidth, 3.57f, 1.0e-5f);
    EXPECT_NEAR (k.arcRadius, 23.715f, 1.0e-4f);
    EXPECT_NEAR (k.pointerOuterRadius, 19.431f, 1.0e-3f);
    EXPECT_NEAR (k.pointerInnerRadius, 10.67f, 0.01f);

    k = KivoLookAndFeel::knobGeometry (0, 0, 48, 41); // the minimum size: the line width floor
    EXPECT_FLOAT_EQ (k.radius, 16.5f);
    // 0.14 x 16.5 would be 2.31, so the lower bound of 2.4 applies.
    EXPECT_FLOAT_EQ (k.lineWidth, 2.4f);

    KivoLookAndFeel lnf;
    juce::TextButton button;
    // 11.44 is 0.52 of the button height of 22. For a height of 12 that share would be 6.24, so
    // the lower bound of 8 applies.
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 22).getHeight(), 11.44f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 12).getHeight(), 8.0f);
    EXPECT_TRUE (lnf.getTextButtonFont (button, 22).isBold());
}

TEST (SpectrumDisplay, GridMapping)
{
    struct Case
    {
        float w, h;
        int db, row;
    };
    // The rows fit a linear scale from +6 dB at the top to -96 dB at the bottom: -12 dB is 18 of
    // 102 dB down, and 18 / 102 x 272 = 48.
    for (const auto& c :
         { Case { 1004.0f, 272.0f, -12, 48 }, Case { 1004.0f, 272.0f, -84, 240 }, Case { 904.0f, 245.0f, -12, 43 } })
        EXPECT_EQ (static_cast<int> (AnalyzerComponent::levelToY (static_cast<float> (c.db), c.h)), c.row) << c.db;

    // The columns fit a logarithmic axis from 20 Hz to 20 kHz, cut to whole pixels: 100 Hz is
    // 0.233 of the way, and 0.233 x 1004 = 233.9 gives 233.
    const int columns[] { 133, 233, 334, 467, 568, 669, 802, 903 };
    const float freqs[] { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (static_cast<int> (AnalyzerComponent::freqToX (freqs[i], 1004.0f)), columns[i]) << freqs[i];
    EXPECT_EQ (static_cast<int> (AnalyzerComponent::freqToX (1000.0f, 904.0f)), 511);
    EXPECT_NEAR (AnalyzerComponent::freqToX (4500.0f, 1004.0f), 787.2f, 0.05f);
    EXPECT_NEAR (AnalyzerComponent::freqToX (9500.0f, 1004.0f), 895.8f, 0.05f);
    // Values beyond the scale are held at its edges instead of falling outside the display.
    EXPECT_EQ (AnalyzerComponent::freqToX (10.0f, 1004.0f), 0.0f);
    EXPECT_EQ (AnalyzerComponent::levelToY (10.0f, 272.0f), 0.0f);
    EXPECT_EQ (AnalyzerComponent::levelToY (-120.0f, 272.0f), 272.0f);
}

// The spectrum display's levels and the panels' polls run only while the editor is on
// screen; a host may keep a closed editor alive behind a hidden window.
TEST_F (EditorFixture, WorksOnlyWhileOnScreen)
{
    // A count kept in the processor's exchange, so it can still be read after the editor is gone.
    const auto displays = [this] { return exchangeOf (processor).openDisplays.load(); };
    open();
    EXPECT_FALSE (inspect().ticking()) << "a headless editor is never on screen";
    EXPECT_EQ (displays(), 0);

    // Ends with the editor shown, so that close() has a display to give back.
    for (const bool shown : { true, false, true })
    {
        inspect().showOnScreen (shown);
        EXPECT_EQ (inspect().ticking(), shown);
        EXPECT_EQ (displays(), shown ? 1 : 0);
    }
    close();
    EXPECT_EQ (displays(), 0) << "closing an editor on screen ends its display";
}

// The same in a real window (the suite runs it under a virtual X server): the editor follows
// its window, and the window's parents, as a host hides, shows and removes them.
TEST (EditorOnScreen, FollowsTheWindowItIsIn)
{
    // Skipped, not failed, where no X server is to be had.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    // As a host does: without a window manager some of the properties JUCE sets name atoms
    // that do not exist, and Xlib's own handler would end the process over it.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    KivoAudioProcessor processor;
    KivoProcessorInspector { processor }.stopDisplayThread();
    const auto displays = [&processor] { return exchangeOf (processor).openDisplays.load(); };
    std::unique_ptr<KivoAudioProcessorEditor> editor (
        static_cast<KivoAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    const KivoEditorInspector inspect { *editor };

    // Declared after the editor, so it would be destroyed first; the editor is therefore taken out
    // of it at the end.
    juce::Component hostFrame; // what a host's window holds the editor in
    hostFrame.setSize (editor->getWidth(), editor->getHeight());
    hostFrame.addAndMakeVisible (*editor);
    EXPECT_FALSE (inspect.ticking());

    // The editor itself counts as visible from addAndMakeVisible() on; what changes from here is
    // only the frame around it.
    hostFrame.addToDesktop (0);
    hostFrame.setVisible (true);
    EXPECT_TRUE (inspect.ticking());
    EXPECT_EQ (displays(), 1);

    hostFrame.setVisible (false); // the host hides its window and keeps the editor
    EXPECT_FALSE (inspect.ticking());
    EXPECT_EQ (displays(), 0);

    hostFrame.setVisible (true);
    EXPECT_TRUE (inspect.ticking());
    hostFrame.removeFromDesktop(); // which JUCE announces to nobody: the next tick notices
    // The tick is called directly, so the test does not have to wait for the timer.
    inspect.timerTick();
    EXPECT_FALSE (inspect.ticking());
    EXPECT_EQ (displays(), 0);

    hostFrame.removeChildComponent (editor.get());
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// Renders the editor, fed with a real signal first, at the default, minimum and maximum
// sizes. KIVO_SNAPSHOT_DIR names a folder to keep the PNGs in (docs/ holds the default one).
TEST_F (EditorFixture, RendersHeadlessWithLiveData)
{
    for (int s = 0; s < 3; ++s)
    {
        // Slots 0 to 2 are switched on. The depth of 0.75 is a normalised value, three quarters of
        // the parameter's range, not decibels.
        processor.parameters.getParameter ("on" + juce::String (s))->setValueNotifyingHost (1.0f);
        processor.parameters.getParameter ("depth" + juce::String (s))->setValueNotifyingHost (0.75f);
    }
    processor.parameters.getParameter ("deess2")->setValueNotifyingHost (1.0f);
    // The channel layout, sample rate and block size are set before prepareToPlay(), as a host
    // does, and match the blocks fed in below.
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Noise, a low resonance, a voice-like tone and bursts of a 7 kHz whistle.
    juce::Random random (3);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            // Time runs on across the blocks, so the tones have no jumps at the block edges. 200
            // blocks of 512 samples are about 2.1 seconds.
            const float t = static_cast<float> (b * 512 + i) / 48000.0f;
            float v = 0.03f * (random.nextFloat() - 0.5f) + 0.25f * std::sin (6.2831855f * 160.0f * t) +
                      0.1f * std::sin (6.2831855f * 900.0f * t);
            // The last 7 of every 20 blocks, bursts of about 75 ms. Block 199 is one of them, so
            // the signal ends with the whistle sounding.
            if (b % 20 > 12)
                v += 0.3f * std::sin (6.2831855f * 7000.0f * t);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        processor.processBlock (block, midi);
        // Done after every block, in place of the display thread that SetUp() stopped.
        KivoProcessorInspector { processor }.pollDisplay();
    }

    open();
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KIVO_SNAPSHOT_DIR", {});
    for (const auto& [w, h] : { std::pair { 936, 558 }, std::pair { 655, 390 }, std::pair { 1872, 1116 } })
    {
        editor->setSize (w, h);
        inspect().tick();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), w);
        // A point in the margin at the lower left, outside the content area, where only the
        // background is drawn.
        EXPECT_EQ (image.getPixelAt (2, h - 2), ui::background);
        // The spectrum display shows more than its background: curves, bands and bars.
        const auto display = inspect().analyzer().getBounds();
        // Every third pixel in both directions is looked at, leaving out a 2-pixel edge. At 936 x
        // 558 that is 300 x 81 = 24300 points, so 200 asks for under one percent of them to be
        // drawn on.
        int coloured = 0;
        for (int x = display.getX() + 2; x < display.getRight() - 2; x += 3)
            for (int y = display.getY() + 2; y < display.getBottom() - 2; y += 3)
                coloured += image.getPixelAt (x, y) != juce::Colour (0xff101216) ? 1 : 0;
        EXPECT_GT (coloured, 200) << w;

        // Without the variable nothing is written, and the pixel checks above are the whole test.
        if (folder.isNotEmpty())
        {
            const auto file =
                juce::File (folder).getChildFile ("editor-" + juce::String (w) + "x" + juce::String (h) + ".png");
            // FileOutputStream appends to a file that exists, so an image from an earlier run has
            // to go first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
    }
}
