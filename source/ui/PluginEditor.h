#pragma once

#include "AnalyzerComponent.h"
#include "KivoLookAndFeel.h"
#include "PluginProcessor.h"
#include "ShowingWatcher.h"
#include "SlotPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace kivo
{
// The plug-in window: header, framed content area with the spectrum display on top and
// the four slot panels below, resizable at a fixed 52:31 ratio. While it is on screen it
// polls the processor every 33 ms; it remembers its size per instance and per host process.
// It never takes the keyboard from the host on a click: only typing a value into a knob's
// text box needs it.
class KivoAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int defaultWidth = 936;
    static constexpr int defaultHeight = 558;
    static constexpr int minimumWidth = 655;
    static constexpr int minimumHeight = 390;
    static constexpr int maximumWidth = 1872;
    static constexpr int maximumHeight = 1116;
    static constexpr float referenceWidth = 1040.0f; // the width at which scale is 1

    explicit KivoAudioProcessorEditor (KivoAudioProcessor& processor);
    ~KivoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void refresh(); // the display and the panels, on every tick while on screen
    void showingChanged (bool isShowing);

    // The last size any editor of the plug-in had in this host process (one pair per
    // loaded module: the bundle's symbols are hidden).
    static std::atomic<int> s_lastEditorWidth;
    static std::atomic<int> s_lastEditorHeight;

    KivoAudioProcessor& processorRef;
    KivoLookAndFeel lnf;
    juce::ComponentBoundsConstrainer sizeConstrainer;
    juce::Rectangle<int> contentArea;
    AnalyzerComponent analyzer;
    std::array<std::unique_ptr<SlotPanel>, numSlots> slotPanels;
    ShowingWatcher showingWatcher { *this, [this] (bool isShowing) { showingChanged (isShowing); } };

    friend struct KivoEditorInspector; // test access to the layout

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessorEditor)
};
} // namespace kivo
