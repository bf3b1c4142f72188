#include "PluginEditor.h"

#include "Palette.h"
#include "Scaling.h"

namespace kivo
{
std::atomic<int> KivoAudioProcessorEditor::s_lastEditorWidth { 0 };
std::atomic<int> KivoAudioProcessorEditor::s_lastEditorHeight { 0 };

namespace
{
void leaveKeyboardToHost (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        leaveKeyboardToHost (*child);
}

bool withinLimits (int w, int h)
{
    return w >= KivoAudioProcessorEditor::minimumWidth && w <= KivoAudioProcessorEditor::maximumWidth &&
           h >= KivoAudioProcessorEditor::minimumHeight && h <= KivoAudioProcessorEditor::maximumHeight;
}
} // namespace

KivoAudioProcessorEditor::KivoAudioProcessorEditor (KivoAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processorRef (owner)
    , analyzer (owner)
{
    // Read before anything can lay the editor out: resized overwrites them.
    int w = s_lastEditorWidth.load();
    int h = s_lastEditorHeight.load();

    setLookAndFeel (&lnf);
    addAndMakeVisible (analyzer);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        slotPanels[static_cast<size_t> (slot)] = std::make_unique<SlotPanel> (processorRef, slot);
        addAndMakeVisible (*slotPanels[static_cast<size_t> (slot)]);
    }
    setSize (defaultWidth, defaultHeight);

    sizeConstrainer.setFixedAspectRatio (static_cast<double> (defaultWidth) / static_cast<double> (defaultHeight));
    sizeConstrainer.setMinimumSize (minimumWidth, minimumHeight);
    sizeConstrainer.setMaximumSize (maximumWidth, maximumHeight);
    setConstrainer (&sizeConstrainer);
    setResizable (true, true);

    // The process-wide size first, then this instance's saved one; either only within limits.
    if (w < 1 || h < 1)
    {
        const auto stored = processorRef.getStoredEditorSize();
        w = stored.width;
        h = stored.height;
    }
    if (withinLimits (w, h))
        setSize (w, h);

    // A click on a knob or a button leaves the keyboard with the host (its transport keys
    // and shortcuts keep working over the editor). Only a value box's edit box takes it.
    leaveKeyboardToHost (*this);
    // The host's wrapper around the editor brings itself to the front on every click and
    // then looks for something inside to give the keyboard to (as does a window that gets the
    // keyboard back): it finds nothing in here.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    showingWatcher.update();
}

KivoAudioProcessorEditor::~KivoAudioProcessorEditor()
{
    showingChanged (false);
    processorRef.storeEditorSize (getWidth(), getHeight());
    setLookAndFeel (nullptr); // before any child or the look and feel itself goes
}

void KivoAudioProcessorEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    s_lastEditorWidth.store (width);
    s_lastEditorHeight.store (height);

    const float scale = static_cast<float> (width) / referenceWidth;
    analyzer.scale = scale;
    for (auto& panel : slotPanels)
    {
        panel->scale = scale;
        panel->resized(); // lays out at the new scale even when its size stays
    }

    const int pad = ui::scaled (12, scale);
    const int headerHeight = ui::scaled (28, scale);
    contentArea = { pad, headerHeight, width - 2 * pad, height - headerHeight - pad };

    auto area = contentArea.reduced (ui::scaled (6, scale));
    analyzer.setBounds (area.removeFromTop (ui::scaled (272, scale)));
    const int spacing = ui::scaled (8, scale);
    area.removeFromTop (spacing);

    const int panelWidth = (area.getWidth() - 3 * spacing) / 4;
    for (int k = 0; k < numSlots; ++k)
        slotPanels[static_cast<size_t> (k)]->setBounds (area.getX() + k * (panelWidth + spacing), area.getY(),
                                                        panelWidth, area.getHeight());
}

void KivoAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float scale = static_cast<float> (getWidth()) / referenceWidth;

    g.fillAll (ui::background);

    g.setColour (ui::textBright);
    g.setFont (juce::FontOptions (14.0f * scale, juce::Font::bold));
    g.drawText ("RI VI-ZARUR", ui::truncatedRect (14.0f * scale, 4.0f * scale, 200.0f * scale, 18.0f * scale),
                juce::Justification::left, true);

    g.setColour (ui::textDim);
    g.setFont (juce::FontOptions (10.0f * scale, juce::Font::italic));
    g.drawText ("O S T R E L  D O D U Z",
                ui::truncatedRect (200.0f * scale, 5.0f * scale, 200.0f * scale, 16.0f * scale)
                    .withX (getWidth() - static_cast<int> (214.0f * scale)),
                juce::Justification::right, true);

    // The frame of the content area: dark fill, a soft glow, then three lines.
    const auto r = contentArea.toFloat();
    g.setColour (ui::contentFill);
    g.fillRect (r.reduced (2.0f * scale));
    for (int i = 0; i < 14; ++i)
    {
        const float t = static_cast<float> (i) / 14.0f;
        g.setColour (ui::bezel.withAlpha ((1.0f - t) * 0.35f));
        g.drawRect (r.expanded (t * 8.0f * scale), 1.0f);
    }
    const float lineWidth = std::max (1.2f * scale, 1.0f);
    g.setColour (juce::Colours::lightgrey);
    g.drawRect (r.expanded (1.5f * scale), lineWidth);
    g.setColour (ui::bezel);
    g.drawRect (r, std::max (1.4f * scale, 1.0f));
    g.setColour (juce::Colours::lightgrey.darker (0.1f));
    g.drawRect (r.reduced (1.5f * scale), lineWidth);
}

// Only what is on screen is worked out: the spectrum display's levels and the panels' polls
// stop while a host hides the editor without closing it.
void KivoAudioProcessorEditor::showingChanged (bool isShowing)
{
    analyzer.setLive (isShowing);
    if (isShowing)
        startTimer (33);
    else
        stopTimer();
}

void KivoAudioProcessorEditor::timerCallback()
{
    // Not every way off the screen is announced (a window taken off the desktop is not).
    if (! isShowing())
        showingWatcher.update();
    else
        refresh();
}

void KivoAudioProcessorEditor::refresh()
{
    analyzer.repaint();
    for (auto& panel : slotPanels)
        panel->refresh();
}
} // namespace kivo
