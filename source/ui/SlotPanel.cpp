/*
 * Shows one slot as a panel of switches, knobs, a text readout and a gain reduction meter, bound
 * to the slot's parameters. User input reaches the parameters through the attachments; everything
 * else arrives by polling, when refresh pulls parameter values and the processor's slot status
 * into the widgets. The owner sets scale and then calls resized, which places the children and
 * stores the meter's rectangle for refresh and paint. The meter is painted from the last value
 * refresh accepted, not from the live status.
 */
#include "SlotPanel.h"

#include "Palette.h"
#include "ParameterLayout.h"
#include "Scaling.h"

#include <cmath>

namespace kivo
{
// Depth and Q get one decimal: a depth of 6.04 and a Q of 2 read as "6.0dB" and "Q2.0".
juce::String readoutText (float attackMs, float releaseMs, float depthDb, float q)
{
    return millisecondsNumber (attackMs) + "ms  " + millisecondsNumber (releaseMs) + "ms  " +
           juce::String (depthDb, 1) + "dB  Q" + juce::String (q, 1);
}

// Expects the reduction as a positive number, since the minus sign is added here: 4.5 becomes
// "-4.5 dB".
juce::String meterText (float gainReductionDb) { return "-" + juce::String (gainReductionDb, 1) + " dB"; }

// Configures each widget before binding it, because an attachment pushes the parameter's current
// value into its knob as soon as it is built. Nothing is placed here; positions come from resized.
SlotPanel::SlotPanel (KivoAudioProcessor& processor, int slot)
    : processorRef (processor)
    , slotIndex (slot)
    , slotColour (colourForSlot (slot))
{
    auto& tree = processorRef.parameters;

    for (auto* button : { &onButton, &autoButton, &deessButton, &fullButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, slotColour);
        addAndMakeVisible (*button);
    }
    // clearOtherModes stores a copy of this lambda because its callbacks run long after the
    // constructor, while attach and attachKnob are used only in here and can refer to the local.
    // The layout must contain each ID asked for: getParameter returns null for an unknown one, and
    // the result is dereferenced.
    const auto parameter = [this, &tree] (SlotParam param)
    { return tree.getParameter (slotParamId (slotIndex, param)); };
    const auto attach = [&parameter] (SlotParam param, juce::Button& button)
    { return std::make_unique<ToggleButtonAttachment> (*parameter (param), button); };
    onAttachment = attach (slotOn, onButton);
    autoAttachment = attach (slotAuto, autoButton);
    deessAttachment = attach (slotDeEss, deessButton);
    fullAttachment = attach (slotFullAuto, fullButton);

    // The outline follows the switch, whoever moved it.
    onAttachment->onShown = [this] { repaint(); };

    // A user's click that switches a mode on switches the other two off; switching it off
    // leaves them. Changes from the host only show.
    const auto clearOtherModes = [this, parameter] (bool isOn, SlotParam otherA, SlotParam otherB)
    {
        if (! isOn)
            return;
        // Clicking De-Ess while Auto is on sends 0 to Auto and Full Auto, which leaves De-Ess as
        // the one mode switched on.
        for (const auto other : { otherA, otherB })
        {
            auto* p = parameter (other);
            // Each change is wrapped in its own gesture, so that a host recording automation takes
            // it as a user's edit.
            p->beginChangeGesture();
            p->setValueNotifyingHost (0.0f);
            p->endChangeGesture();
        }
        refresh(); // the buttons show it at once
    };
    autoAttachment->onUserToggle = [clearOtherModes] (bool isOn) { clearOtherModes (isOn, slotDeEss, slotFullAuto); };
    deessAttachment->onUserToggle = [clearOtherModes] (bool isOn) { clearOtherModes (isOn, slotAuto, slotFullAuto); };
    fullAttachment->onUserToggle = [clearOtherModes] (bool isOn) { clearOtherModes (isOn, slotAuto, slotDeEss); };

    setupKnob (attackKnob, attackLabel, "ATK");
    setupKnob (releaseKnob, releaseLabel, "REL");
    setupKnob (depthKnob, depthLabel, "DEPTH");
    setupKnob (qKnob, qLabel, "Q");
    setupKnob (lowKnob, lowLabel, "LOW");
    setupKnob (highKnob, highLabel, "HIGH");

    const auto attachKnob = [&parameter] (SlotParam param, juce::Slider& knob)
    { return std::make_unique<KnobAttachment> (*parameter (param), knob); };
    attackAttachment = attachKnob (slotAttack, attackKnob);
    releaseAttachment = attachKnob (slotRelease, releaseKnob);
    depthAttachment = attachKnob (slotDepth, depthKnob);
    qAttachment = attachKnob (slotQ, qKnob);
    lowAttachment = attachKnob (slotLowCut, lowKnob);
    highAttachment = attachKnob (slotHiCut, highKnob);

    readoutLabel.setJustificationType (juce::Justification::centred);
    readoutLabel.setFont (juce::FontOptions (10.0f * scale, juce::Font::plain));
    // The cast picks the overload that takes alpha as 0 to 255; 0xd9 is about 85 % opaque.
    readoutLabel.setColour (juce::Label::textColourId, slotColour.withAlpha (static_cast<juce::uint8> (0xd9)));
    addAndMakeVisible (readoutLabel);
}

// KnobAttachment's destructor removes itself from its knob, so the attachments have to be
// destroyed before the knobs, which means being declared after them.
SlotPanel::~SlotPanel() = default;

// The text box size and caption font set here are the unscaled design values; resized replaces
// both with scaled ones.
void SlotPanel::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 14);
    knob.setColour (juce::Slider::rotarySliderFillColourId, slotColour);
    addAndMakeVisible (knob);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (juce::FontOptions (10.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

// Reads the buttons, not the parameters, so the result is current only after the attachments have
// followed.
int SlotPanel::currentMode() const
{
    return slotModeFor (autoButton.getToggleState(), deessButton.getToggleState(), fullButton.getToggleState());
}

// Runs on the editor's timer and right after a click that switches a mode on. The attachments
// follow first because the rest takes the on state and the mode from the buttons.
void SlotPanel::refresh()
{
    for (auto* attachment : { onAttachment.get(), autoAttachment.get(), deessAttachment.get(), fullAttachment.get() })
        attachment->follow();
    for (auto* attachment : { attackAttachment.get(), releaseAttachment.get(), depthAttachment.get(), qAttachment.get(),
                              lowAttachment.get(), highAttachment.get() })
        attachment->follow();

    const bool on = onButton.getToggleState();
    const int mode = currentMode();

    // The band edges are the analyzer's choice in de-ess and full auto.
    const auto enable = [] (juce::Slider& knob, bool wanted)
    {
        if (knob.isEnabled() != wanted)
            knob.setEnabled (wanted);
    };
    for (auto* knob : { &attackKnob, &releaseKnob, &qKnob, &depthKnob })
        enable (*knob, on);
    // Relies on the numeric order of the modes: manual and auto must stay below modeDeEss for the
    // band edges to remain editable there.
    enable (lowKnob, on && mode < modeDeEss);
    enable (highKnob, on && mode < modeDeEss);

    // One mode is lit, the one in effect: a switch that a stronger mode overrules (Full Auto
    // over De-Ess over Auto, as the host may set them) shows its colour faintly.
    const float alpha = on ? 1.0f : 0.35f;
    // Indexed by mode, so the order must match the mode numbers. The null entry stands for manual
    // and equals no button, which leaves none of them fully lit.
    const juce::Button* modeButtons[] { nullptr, &autoButton, &deessButton, &fullButton };
    for (auto* button : { &autoButton, &deessButton, &fullButton })
    {
        // With the slot on, the mode in effect gets 1.0 and an overruled switch 0.3; with the slot
        // off, 0.35 and 0.105. It affects only the colours of a switched-on button.
        const float lit = button == modeButtons[mode] ? alpha : alpha * 0.3f;
        button->setColour (juce::TextButton::buttonOnColourId, slotColour.withMultipliedAlpha (lit));
        button->setColour (juce::TextButton::buttonColourId, ui::buttonFace.withMultipliedAlpha (alpha));
        button->setColour (juce::TextButton::textColourOnId, ui::buttonTextOn.withMultipliedAlpha (lit));
        button->setColour (juce::TextButton::textColourOffId, ui::textDim.withMultipliedAlpha (alpha));
    }

    const auto& status = processorRef.getSlotStatus (slotIndex);
    const bool showReadout = on && mode != modeManual;
    if (showReadout)
        readoutLabel.setText (
            readoutText (status.attackMs.load(), status.releaseMs.load(), status.depthDb.load(), status.q.load()),
            juce::dontSendNotification);
    readoutLabel.setVisible (showReadout);

    const float gainReductionDb = status.gainReductionDb.load();
    // Compared with the value last painted, not last polled, so that a slow drift adds up until it
    // is drawn: with 3.00 shown, 3.04 is ignored and 3.06 repaints. Only the meter's strip is
    // invalidated, two pixels taller each way because paint may shift the text up.
    if (std::abs (gainReductionDb - shownGainReductionDb) > 0.05f)
    {
        shownGainReductionDb = gainReductionDb;
        repaint (meterArea.expanded (0, 2).getIntersection (getLocalBounds()));
    }
}

// Cuts strips off the top in display order, so moving a line moves the widgets below it. At scale
// 1 the strips and margins add up to 280 pixels, and the editor gives the panel 288; a taller row
// has to fit in the remaining 8.
void SlotPanel::resized()
{
    const float s = scale;
    auto area = getLocalBounds().reduced (ui::scaled (8, s), ui::scaled (6, s));
    const int innerWidth = area.getWidth();

    auto top = area.removeFromTop (ui::scaled (24, s));
    onButton.setBounds (top.removeFromRight (ui::scaled (44, s)));
    area.removeFromTop (ui::scaled (4, s));

    auto modeRow = area.removeFromTop (ui::scaled (22, s));
    // Division drops the remainder: an inner width of 229 gives columns of 76, and the last mode
    // button takes the 77 pixels left over.
    const int column = innerWidth / 3;
    const int buttonInset = ui::scaled (2, s);
    autoButton.setBounds (modeRow.removeFromLeft (column).reduced (buttonInset, 0));
    deessButton.setBounds (modeRow.removeFromLeft (column).reduced (buttonInset, 0));
    fullButton.setBounds (modeRow.reduced (buttonInset, 0));
    area.removeFromTop (ui::scaled (4, s));

    const juce::FontOptions captionFont (std::max (10.0f * s, 8.0f), juce::Font::bold);
    juce::Slider* knobs[] { &attackKnob, &releaseKnob, &depthKnob, &qKnob, &lowKnob, &highKnob };
    juce::Label* captions[] { &attackLabel, &releaseLabel, &depthLabel, &qLabel, &lowLabel, &highLabel };
    // The text box's own font follows the scale too, so that its value stays readable
    // (unset, it would be the toolkit's 15-pixel default in a box 9 to 25 pixels high).
    const juce::FontOptions valueFont (std::max (11.0f * s, 7.5f), juce::Font::plain);
    for (int i = 0; i < 6; ++i)
    {
        // The style comes before the font because a changed box size makes the slider create a new
        // text box, which would lose a font set earlier. The slider does not expose that box, so
        // it is looked up among the children.
        knobs[i]->setTextBoxStyle (juce::Slider::TextBoxBelow, false, ui::scaled (70, s), ui::scaled (14, s));
        for (auto* child : knobs[i]->getChildren())
            if (auto* valueBox = dynamic_cast<juce::Label*> (child))
                valueBox->setFont (valueFont);
        captions[i]->setFont (captionFont);
    }

    for (int row = 0; row < 2; ++row)
    {
        // Each cell is a 12-pixel caption above an 80-pixel knob at scale 1. Row 1, column 2 is
        // index 5, the HIGH knob.
        auto rowArea = area.removeFromTop (ui::scaled (92, s));
        for (int c = 0; c < 3; ++c)
        {
            auto cell = rowArea.removeFromLeft (column);
            captions[row * 3 + c]->setBounds (cell.removeFromTop (ui::scaled (12, s)));
            knobs[row * 3 + c]->setBounds (cell);
        }
    }
    area.removeFromTop (ui::scaled (4, s));

    meterArea = area.removeFromTop (ui::scaled (10, s));
    readoutLabel.setFont (juce::FontOptions (std::max (10.0f * s, 8.0f), juce::Font::plain));
    readoutLabel.setBounds (area.removeFromTop (ui::scaled (16, s)));
}

// Uses scale and meterArea as resized left them, so a change of scale needs a new layout before
// the next paint.
void SlotPanel::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto b = getLocalBounds().toFloat();

    g.setColour (ui::panel);
    g.fillRoundedRectangle (b, 6.0f * s);

    g.setColour (onButton.getToggleState() ? slotColour.withAlpha (static_cast<juce::uint8> (0x80)) : ui::panelStroke);
    g.drawRoundedRectangle (b.reduced (0.5f), 6.0f * s, 1.0f);

    g.setColour (slotColour);
    g.fillRoundedRectangle (10.0f * s, 12.0f * s, 12.0f * s, 12.0f * s, 3.0f * s);

    g.setColour (ui::textBright);
    g.setFont (juce::FontOptions (std::max (13.0f * s, 9.0f), juce::Font::bold));
    g.drawText ("SLOT " + juce::String (slotIndex + 1), ui::truncatedRect (28.0f * s, 8.0f * s, 100.0f * s, 20.0f * s),
                juce::Justification::left, true);

    const auto meter = meterArea.toFloat();
    g.setColour (ui::displayBackground);
    g.fillRoundedRectangle (meter, 3.0f * s);

    // The bar is full at 18 dB and is clamped there: 4.5 dB fills a quarter, 24 dB no more than
    // the whole width.
    if (shownGainReductionDb > 0.05f)
    {
        g.setColour (slotColour.withAlpha (static_cast<juce::uint8> (0xd9)));
        g.fillRoundedRectangle (meter.withWidth (meter.getWidth() * std::min (1.0f, shownGainReductionDb / 18.0f)),
                                3.0f * s);
    }
    // Between 0.05 and 0.3 dB the bar shows without a number.
    if (shownGainReductionDb > 0.3f)
    {
        g.setColour (ui::textBright.withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (juce::FontOptions (std::max (9.0f * s, 7.0f), juce::Font::plain));
        // The shift truncates towards zero: below scale 1 the text stays put, from 1 up it rises
        // by one pixel.
        g.drawText (meterText (shownGainReductionDb), meterArea.translated (0, static_cast<int> (-s)),
                    juce::Justification::centred, true);
    }
}
} // namespace kivo
