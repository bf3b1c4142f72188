// kivo-host: loads a VST3 or LV2 plug-in the way a DAW does (a VST3 bundle through its
// module entry points, an LV2 bundle or installed URI through lilv) and describes it,
// renders audio files through it, writes presets for it or shows its editor.

#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/EditorWindow.h"
#include "hosting/Failure.h"
#include "render/RenderProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usageText;
        return args.isEmpty() ? exitUsage : exitOk;
    }

    if (args[0] == "editor" || (args[0] == "render" && args.contains ("--editor")))
        prepareX11ForPlugins();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    try
    {
        if (args[0] == "info")
            return runInfo (args);
        if (args[0] == "render")
            return runRender (args);
        if (args[0] == "batch")
            return runBatch (args);
        if (args[0] == "merge")
            return runMerge (args);
        if (args[0] == "presets")
            return runPresets (args);
        if (args[0] == "editor")
            return runEditor (args);
        fail ("unknown command " + args[0] + "\n\n" + usageText, exitUsage);
    }
    catch (const Failure& failure)
    {
        std::cerr << renderProtocol::failurePrefix << failure.message << std::endl;
        return failure.exitCode;
    }
}
