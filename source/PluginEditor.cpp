#include "PluginEditor.h"

#include "ui/Palette.h"

KivoAudioProcessorEditor::KivoAudioProcessorEditor (KivoAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , kivoProcessor (owner)
{
    setSize (defaultWidth, defaultHeight);
}

KivoAudioProcessorEditor::~KivoAudioProcessorEditor()
{
    // The next editor of this instance, and the saved state, take the size from here.
    kivoProcessor.storeEditorSize (getWidth(), getHeight());
}

void KivoAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (ui::background); }
