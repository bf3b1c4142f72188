#pragma once

#include "Lv2Juce.h"

namespace kivo::lv2
{
// The bundle's description: manifest.ttl, dsp.ttl and ui.ttl beside the plug-in's binary,
// written from a processor by the build (JUCE's manifest helper asks for them through our
// turtle-recall extension).
juce::Result writeManifestTtl (juce::AudioProcessor& processor, const juce::File& binary);
juce::Result writeDspTtl (juce::AudioProcessor& processor, const juce::File& binary);
juce::Result writeUiTtl (juce::AudioProcessor& processor, const juce::File& binary);

// The port symbol of a parameter's ID: the ID where it is a valid symbol (letters, digits and
// '_', not starting with a digit), with any other character replaced by '_'.
juce::String symbolForParameterId (const juce::String& parameterId);
} // namespace kivo::lv2
