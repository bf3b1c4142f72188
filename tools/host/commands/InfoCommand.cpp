// kivo-host info: what the VST3 module's factory or the LV2 bundle's description reports,
// then the plug-in's buses, MIDI, latency, tail, programs and parameters as a host sees them.

#include "cli/Console.h"
#include "cli/PluginArgument.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/FactoryInfo.h"
#include "hosting/Failure.h"
#include "hosting/PluginLoader.h"

namespace
{
// Prints one fact per line with the class number in front, so that each line makes sense when
// picked out by a search. Only the VST3 path of runInfo comes here.
void printFactory (const FactoryInfo& factory)
{
    printLine ("factory vendor: " + factory.vendor);
    printLine ("factory url: " + factory.url);
    printLine ("factory email: " + factory.email);
    printLine ("factory flags: " + juce::String (factory.flags));
    printLine ("classes: " + juce::String (static_cast<int> (factory.classes.size())));
    for (size_t i = 0; i < factory.classes.size(); ++i)
    {
        const auto& c = factory.classes[i];
        const auto prefix = "class " + juce::String (static_cast<int> (i)) + " ";
        printLine (prefix + "category: " + c.category);
        printLine (prefix + "id: " + c.classIdHex);
        printLine (prefix + "name: " + c.name);
        printLine (prefix + "subcategories: " + c.subCategories);
        printLine (prefix + "vendor: " + c.vendor);
        printLine (prefix + "version: " + c.version);
        printLine (prefix + "sdk: " + c.sdkVersion);
        // In hexadecimal, unlike the flags, because VST3 marks a class that allows many instances
        // with the largest 32-bit integer, which reads as 7fffffff.
        printLine (prefix + "cardinality: " + juce::String::toHexString (c.cardinality));
        printLine (prefix + "flags: " + juce::String (c.classFlags));
    }
}

// What an LV2 plug-in prints in place of the factory lines. It takes the description that came
// with the loaded plug-in, so it cannot run before loadPlugin.
void printDescription (const juce::PluginDescription& description)
{
    printLine ("uri: " + description.fileOrIdentifier);
    printLine ("name: " + description.name);
    printLine ("vendor: " + description.manufacturerName);
    printLine ("category: " + description.category);
}

// Asks the loaded instance through the same interface for both formats, so the lines from here on
// have one form whatever the plug-in is.
void printInstance (juce::AudioPluginInstance& instance)
{
    // Inputs come first, then outputs. A direction without buses still prints its count of 0, so
    // the line is there to compare.
    for (const bool isInput : { true, false })
    {
        const auto direction = juce::String (isInput ? "input" : "output");
        printLine (direction + " buses: " + juce::String (instance.getBusCount (isInput)));
        for (int b = 0; b < instance.getBusCount (isInput); ++b)
        {
            const auto* bus = instance.getBus (isInput, b);
            printLine (direction + " bus " + juce::String (b) + ": " + bus->getName() + ", " +
                       bus->getCurrentLayout().getDescription() + ", " + juce::String (bus->getNumberOfChannels()) +
                       " channels");
        }
    }
    printLine ("midi input: " + juce::String (instance.acceptsMidi() ? "yes" : "no"));
    printLine ("midi output: " + juce::String (instance.producesMidi() ? "yes" : "no"));
    printLine ("latency: " + juce::String (instance.getLatencySamples()) + " samples");
    printLine ("tail: " + juce::String (instance.getTailLengthSeconds(), 3) + " s");
    printLine ("programs: " + juce::String (instance.getNumPrograms()));

    const auto& params = instance.getParameters();
    printLine ("parameters: " + juce::String (params.size()));
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        juce::String id;
        // Not every parameter type has an ID a host can ask for; for one without it the id is
        // printed empty and the rest of the line stays the same.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            id = hosted->getParameterID();
        // Parameter values are normalised from 0 to 1, and the plug-in itself turns them into
        // text. One running evenly from -60 dB to 0 dB with its default in the middle would print
        // default 0.500000 ("-30 dB"), range "-60 dB" to "0 dB".
        const auto defaultValue = p->getDefaultValue();
        printLine ("parameter " + juce::String (i) + ": id " + id + ", \"" + p->getName (1024) + "\", default " +
                   juce::String (defaultValue, 6) + " (\"" + p->getText (defaultValue, 1024) + "\"), range \"" +
                   p->getText (0.0f, 1024) + "\" to \"" + p->getText (1.0f, 1024) + "\"");
    }
}
} // namespace

int runInfo (const juce::StringArray& args)
{
    // Takes the plug-in and nothing more: an extra argument is a usage error, as there are no
    // options.
    if (args.size() != 2)
        fail (usageText, exitUsage);

    const auto location = pluginLocationFromArgument (args[1]);
    printLine ("format: " + formatName (location.kind));
    if (location.kind == PluginFormatKind::vst3)
    {
        // The factory is read from the bundle in a step of its own, before an instance is made.
        // Its lines are therefore already printed if loading the plug-in fails afterwards.
        FactoryInfo factory;
        // An empty string means success; any other text is the reason and ends the command.
        if (const auto error = readFactoryInfo (location.pathOrUri, factory); error.isNotEmpty())
            fail (error);
        printFactory (factory);
    }

    juce::String error;
    const auto plugin = loadPlugin (location, 48000.0, 512, error);
    if (plugin == nullptr)
        fail (error);
    // Printed between loading and the instance's lines, so both formats report the plug-in's
    // identity first and its buses and parameters after.
    if (location.kind == PluginFormatKind::lv2)
        printDescription (plugin->description);
    printInstance (*plugin->instance);
    return exitOk;
}
