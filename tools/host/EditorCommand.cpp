// kivo-host editor: the plug-in's editor in a window for a while, with a test signal
// playing through it, and optionally a screenshot.

#include "CommandLine.h"
#include "EditorWindow.h"
#include "PluginLoader.h"

int runEditor (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    double seconds = 2.0;
    bool withAudio = true;
    juce::File screenshot;
    for (int i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--silent")
            withAudio = false;
        else if (args[i] == "--seconds" && i + 1 < args.size())
        {
            seconds = args[++i].getDoubleValue();
            if (! (seconds > 0.0 && seconds <= 3600.0))
                fail ("--seconds takes a time from 0 to 3600 s, not " + args[i], exitUsage);
        }
        else if (args[i] == "--screenshot" && i + 1 < args.size())
            screenshot = fileFromArgument (args[++i]);
        else
            fail ("unknown option " + args[i], exitUsage);
    }

    juce::String error;
    const auto plugin = loadPlugin (pluginLocationFromArgument (args[1]), 48000.0, 512, error);
    if (plugin == nullptr)
        fail (error);
    plugin->instance->prepareToPlay (48000.0, 512);
    error = showEditor (*plugin->instance, seconds, withAudio, screenshot);
    plugin->instance->releaseResources();
    if (error.isNotEmpty())
        fail (error);
    return exitOk;
}
