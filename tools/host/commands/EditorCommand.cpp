// kivo-host editor: the plug-in's editor in a window for a while, with a test signal
// playing through it; it can open and close it repeatedly, save a screenshot and check that
// a click leaves the keyboard with the host. At the end it lists the parameters the host then
// holds away from their defaults: what a click in the editor told the host.

#include "cli/OptionReader.h"
#include "cli/PluginArgument.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/EditorWindow.h"
#include "hosting/Failure.h"
#include "hosting/PluginLoader.h"

#include <iostream>

namespace
{
double secondsFrom (const char* option, const juce::String& value)
{
    const double seconds = value.getDoubleValue();
    if (! (seconds > 0.0 && seconds <= 3600.0))
        fail (juce::String (option) + " takes a time from 0 to 3600 s, not " + value, exitUsage);
    return seconds;
}

juce::Point<int> positionFrom (const juce::String& value)
{
    const auto xy = juce::StringArray::fromTokens (value, ",", {});
    if (xy.size() != 2 || ! xy[0].containsOnly ("0123456789") || ! xy[1].containsOnly ("0123456789"))
        fail ("--click takes a position in the editor as X,Y, not " + value, exitUsage);
    return { xy[0].getIntValue(), xy[1].getIntValue() };
}

EditorSession parseEditorOptions (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    EditorSession session;
    bool silent = false;
    for (OptionReader reader (args, 2); reader.more();)
    {
        juce::String value;
        if (reader.takeSwitch ("--silent", silent))
            continue;
        if (reader.takeValue ("--seconds", value))
            session.seconds = secondsFrom ("--seconds", value);
        else if (reader.takeValue ("--screenshot", value))
            session.screenshot = fileFromArgument (value);
        else if (reader.takeValue ("--click", value))
            session.click = positionFrom (value);
        else if (reader.takeValue ("--hide", value))
            session.hiddenSeconds = secondsFrom ("--hide", value);
        else if (reader.takeValue ("--reopen", value))
            session.openings = wholeNumberFrom ("--reopen", value, "a count", 1, 1000);
        else
            reader.rejectNext();
    }
    session.withAudio = ! silent;
    return session;
}
} // namespace

int runEditor (const juce::StringArray& args)
{
    const auto session = parseEditorOptions (args);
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
