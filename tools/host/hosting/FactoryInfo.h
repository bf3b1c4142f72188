#pragma once

#include <juce_core/juce_core.h>

// What a VST3 module's factory reports about itself and its classes, read through the
// module's own entry points (ModuleEntry, GetPluginFactory, ModuleExit) as a DAW does.
struct FactoryClass
{
    juce::String category, classIdHex, name, subCategories, vendor, version, sdkVersion;
    int cardinality = 0;
    juce::uint32 classFlags = 0;
};

struct FactoryInfo
{
    juce::String vendor, url, email;
    int flags = 0;
    std::vector<FactoryClass> classes;
};

// The shared library inside a bundle folder (or the path itself if it is a file).
juce::File findModuleBinary (const juce::File& bundle);

// Fills `info`, or returns an error message.
juce::String readFactoryInfo (const juce::File& bundle, FactoryInfo& info);
