#pragma once

#include "ui/PluginEditor.h"

namespace kivo
{
// Read access to the editor's layout and controls, for tests only.
struct KivoEditorInspector
{
    KivoAudioProcessorEditor& editor;

    juce::Rectangle<int> contentArea() const { return editor.contentArea; }
    AnalyzerComponent& analyzer() const { return editor.analyzer; }
    SlotPanel& panel (int k) const { return *editor.slotPanels[static_cast<size_t> (k)]; }
    const juce::ComponentBoundsConstrainer& constrainer() const { return editor.sizeConstrainer; }
    void tick() const { editor.refresh(); } // what a tick on screen does
    void timerTick() const { editor.timerCallback(); }
    bool ticking() const { return editor.isTimerRunning(); }
    // As when a host shows or hides the window: a headless editor is never on screen.
    void showOnScreen (bool shown) const { editor.showingChanged (shown); }

    // As in a host process where no editor of the plug-in has been laid out yet.
    static void forgetProcessWideSize()
    {
        KivoAudioProcessorEditor::s_lastEditorWidth = 0;
        KivoAudioProcessorEditor::s_lastEditorHeight = 0;
    }
};

struct KivoPanelInspector
{
    SlotPanel& panel;

    juce::TextButton& onButton() const { return panel.onButton; }
    juce::TextButton& autoButton() const { return panel.autoButton; }
    juce::TextButton& deessButton() const { return panel.deessButton; }
    juce::TextButton& fullButton() const { return panel.fullButton; }
    juce::Slider& knob (int i) const
    {
        juce::Slider* knobs[] { &panel.attackKnob, &panel.releaseKnob, &panel.depthKnob,
                                &panel.qKnob,      &panel.lowKnob,     &panel.highKnob };
        return *knobs[i];
    }
    juce::Label& caption (int i) const
    {
        juce::Label* labels[] { &panel.attackLabel, &panel.releaseLabel, &panel.depthLabel,
                                &panel.qLabel,      &panel.lowLabel,     &panel.highLabel };
        return *labels[i];
    }
    juce::Label& readout() const { return panel.readoutLabel; }
    juce::Rectangle<int> meterArea() const { return panel.meterArea; }
    float shownGainReductionDb() const { return panel.shownGainReductionDb; }
};
} // namespace kivo
