// kivo-host editor: the plug-in's editor in a window for a while, with a test signal
// playing through it; it can open and close it repeatedly, save a screenshot, and act as a
// user (resize, click, type a value) telling after each step where the keyboard is. At the end it lists the parameters
// the host then holds away from their defaults: what a click in the editor told the host.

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
    // Text without a number reads as 0 and is refused below. The negated test also refuses a NaN,
    // for which every comparison is false.
    const double seconds = value.getDoubleValue();
    if (! (seconds > 0.0 && seconds <= 3600.0))
        fail (juce::String (option) + " takes a time from 0 to 3600 s, not " + value, exitUsage);
    return seconds;
}

juce::Point<int> positionFrom (const char* option, const juce::String& value)
{
    const auto xy = juce::StringArray::fromTokens (value, ",", {});
    // Allowing digits alone rules out signs and spaces: "57,378" gives the point (57, 378), while
    // "-5,10" and "57, 378" fail.
    if (xy.size() != 2 || xy[0].isEmpty() || xy[1].isEmpty() || ! xy[0].containsOnly ("0123456789") ||
        ! xy[1].containsOnly ("0123456789"))
        fail (juce::String (option) + " takes a position in the editor as X,Y, not " + value, exitUsage);
    return { xy[0].getIntValue(), xy[1].getIntValue() };
}

// "resize W", "click X,Y", "open X,Y", "type X,Y TEXT" or "cancel X,Y TEXT".
EditorStep stepFrom (const juce::String& text)
{
    // Split at each single space, so two spaces in a row make an empty word and the count no
    // longer fits any step.
    const auto words = juce::StringArray::fromTokens (text.trim(), " ", {});
    EditorStep step;
    // Keeps the user's own wording for naming the step later.
    step.description = text.trim();
    const auto& verb = words[0];
    if (verb == "resize" && words.size() == 2)
    {
        step.kind = EditorStep::Kind::resize;
        step.width = wholeNumberFrom ("--steps", words[1], "a width", 100, 4000);
        return step;
    }
    const bool typing = verb == "type" || verb == "cancel";
    // The number of words must fit the verb: two for click and open, three for type and cancel.
    // Everything else falls through to the error with the examples.
    if (((verb == "click" || verb == "open") && words.size() == 2) || (typing && words.size() == 3))
    {
        step.kind = verb == "click"  ? EditorStep::Kind::click
                    : verb == "open" ? EditorStep::Kind::open
                    : verb == "type" ? EditorStep::Kind::type
                                     : EditorStep::Kind::cancel;
        step.position = positionFrom ("--steps", words[1]);
        // For click and open there is no third word; StringArray then gives an empty string, which
        // passes the check below.
        step.text = words[2];
        // "-3.5k" passes; capitals and a decimal comma do not.
        if (step.text.containsAnyOf (";") || ! step.text.containsOnly ("0123456789.-+abcdefghijklmnopqrstuvwxyzk"))
            fail ("--steps types digits, letters, '.', '-' and '+', not " + step.text, exitUsage);
        return step;
    }
    fail ("--steps takes steps such as \"resize 1100; click 57,378; type 57,412 12; cancel 57,412 40\", not " + text,
          exitUsage);
    return step;
}

std::vector<EditorStep> stepsFrom (const juce::String& value)
{
    std::vector<EditorStep> steps;
    // Blank pieces are skipped, so "resize 1100; click 57,378;" gives two steps despite the
    // semicolon at its end.
    for (const auto& text : juce::StringArray::fromTokens (value, ";", {}))
        if (text.trim().isNotEmpty())
            steps.push_back (stepFrom (text));
    return steps;
}

// --click and --steps append to one list and can be repeated, so the steps keep the order of the
// command line: --click 5,6 --steps "resize 900" clicks first and then resizes.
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
            session.steps.push_back (
                { EditorStep::Kind::click, positionFrom ("--click", value), 0, {}, "click " + value });
        else if (reader.takeValue ("--steps", value))
            for (const auto& step : stepsFrom (value))
                session.steps.push_back (step);
        else if (reader.takeValue ("--hide", value))
            session.hiddenSeconds = secondsFrom ("--hide", value);
        else if (reader.takeValue ("--reopen", value))
            session.openings = wholeNumberFrom ("--reopen", value, "a count", 1, 1000);
        else
            reader.rejectNext();
    }
    // The switch turns the test signal off, so the session stores its opposite; without --silent
    // there is audio.
    session.withAudio = ! silent;
    return session;
}
} // namespace

int runEditor (const juce::StringArray& args)
{
    // The options are read before the plug-in is loaded, so a usage error does not cost a load.
    const auto session = parseEditorOptions (args);
    juce::String error;
    const auto plugin = loadPlugin (pluginLocationFromArgument (args[1]), 48000.0, 512, error);
    if (plugin == nullptr)
        fail (error);
    // Uses the same rate and block size the plug-in was loaded with.
    plugin->instance->prepareToPlay (48000.0, 512);
    error = showEditor (*plugin->instance, session);
    // Released before the error is looked at, so it happens whether or not the editor could be
    // shown.
    plugin->instance->releaseResources();
    if (error.isNotEmpty())
        fail (error);
    // Compares the texts a user would see and not the raw values: a difference too small to change
    // the text is not listed. This runs after the session, when the steps have had their effect,
    // and only if the session ended without an error.
    for (auto* parameter : plugin->instance->getParameters())
        if (parameter->getCurrentValueAsText() != parameter->getText (parameter->getDefaultValue(), 100))
            std::cout << "the host holds " << parameter->getName (100) << " = " << parameter->getCurrentValueAsText()
                      << "\n";
    return exitOk;
}
