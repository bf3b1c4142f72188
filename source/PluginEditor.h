/*
 * Shows a plain background at a default size and, when destroyed, hands its last size to the
 * processor, which therefore has to outlive it.
 */
#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KivoAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 936;
    static constexpr int defaultHeight = 558;

    explicit KivoAudioProcessorEditor (KivoAudioProcessor& owner);
    ~KivoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    KivoAudioProcessor& kivoProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivoAudioProcessorEditor)
};
