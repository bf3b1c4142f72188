#pragma once

#include "KnobAttachment.h"
#include "PluginProcessor.h"
#include "ToggleButtonAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivo
{
// Readout texts of a slot panel.
juce::String readoutText (float attackMs, float releaseMs, float depthDb, float q);
juce::String meterText (float gainReductionDb);

// The control strip of one slot: on switch, three mutually exclusive mode buttons, six
// knobs, the live readout of the settings in use and the gain-reduction meter.
class SlotPanel final : public juce::Component
{
public:
    SlotPanel (KivoAudioProcessor& processor, int slot);
    ~SlotPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Called on every editor tick: the controls follow their parameters; enabling, dimming,
    // readout and meter.
    void refresh();

    float scale = 1.0f; // set by the editor before each layout

private:
    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption);
    int currentMode() const;

    KivoAudioProcessor& processorRef;
    const int slotIndex;
    const juce::Colour slotColour;

    juce::TextButton onButton { "ON" }, autoButton { "AUTO" }, deessButton { "DE-ESS" }, fullButton { "SMART" };
    juce::Slider attackKnob, releaseKnob, depthKnob, qKnob, lowKnob, highKnob;
    juce::Label attackLabel, releaseLabel, depthLabel, qLabel, lowLabel, highLabel, readoutLabel;

    float shownGainReductionDb = 0.0f;
    juce::Rectangle<int> meterArea;

    std::unique_ptr<KnobAttachment> attackAttachment, releaseAttachment, depthAttachment, qAttachment, lowAttachment,
        highAttachment;
    std::unique_ptr<ToggleButtonAttachment> onAttachment, autoAttachment, deessAttachment, fullAttachment;

    friend struct KivoPanelInspector; // test access to the controls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotPanel)
};
} // namespace kivo
