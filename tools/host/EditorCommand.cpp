// kivo-host editor: the plug-in's editor in a window for a while, with a test signal
// playing through it; it can open and close it repeatedly, save a screenshot and check that
// a click leaves the keyboard with the host. At the end it lists the parameters the host then
// holds away from their defaults: what a click in the editor told the host.

#include "CommandLine.h"
#include "EditorWindow.h"
#include "PluginLoader.h"

#include <iostream>

int runEditor (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    EditorSession session;
    const auto secondsOf = [] (const juce::String& option, const juce::String& value)
    {
        const double seconds = value.getDoubleValue();
        if (! (seconds > 0.0 && seconds <= 3600.0))
            fail (option + " takes a time from 0 to 3600 s, not " + value, exitUsage);
        return seconds;
    };
    for (int i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--silent")
            session.withAudio = false;
        else if (args[i] == "--seconds" && i + 1 < args.size())
        {
            session.seconds = secondsOf (args[i], args[i + 1]);
            ++i;
        }
        else if (args[i] == "--screenshot" && i + 1 < args.size())
            session.screenshot = fileFromArgument (args[++i]);
        else if (args[i] == "--click" && i + 1 < args.size())
        {
            const auto xy = juce::StringArray::fromTokens (args[++i], ",", {});
            if (xy.size() != 2 || ! xy[0].containsOnly ("0123456789") || ! xy[1].containsOnly ("0123456789"))
                fail ("--click takes a position in the editor as X,Y, not " + args[i], exitUsage);
            session.click = juce::Point<int> (xy[0].getIntValue(), xy[1].getIntValue());
        }
        else if (args[i] == "--hide" && i + 1 < args.size())
        {
            session.hiddenSeconds = secondsOf (args[i], args[i + 1]);
            ++i;
        }
        else if (args[i] == "--reopen" && i + 1 < args.size())
        {
            session.openings = args[++i].getIntValue();
            if (session.openings < 1 || session.openings > 1000)
                fail ("--reopen takes a count from 1 to 1000, not " + args[i], exitUsage);
        }
        else
            fail ("unknown option " + args[i], exitUsage);
    }

    juce::String error;
    const auto plugin = loadPlugin (pluginLocationFromArgument (args[1]), 48000.0, 512, error);
    if (plugin == nullptr)
        fail (error);
    plugin->instance->prepareToPlay (48000.0, 512);
    error = showEditor (*plugin->instance, session);
    plugin->instance->releaseResources();
    if (error.isNotEmpty())
        fail (error);
    for (auto* parameter : plugin->instance->getParameters())
        if (parameter->getCurrentValueAsText() != parameter->getText (parameter->getDefaultValue(), 100))
            std::cout << "the host holds " << parameter->getName (100) << " = " << parameter->getCurrentValueAsText()
                      << "\n";
    return exitOk;
}
