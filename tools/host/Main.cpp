// kivo-host: loads a VST3 bundle by path through its module entry points, the way a DAW
// does, and either describes it, renders a WAV file through it or shows its editor.

#include "CommandLine.h"
#include "EditorWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

const char* const usageText = "usage:\n"
                              "  kivo-host info BUNDLE\n"
                              "  kivo-host render BUNDLE IN.wav OUT.wav [--rate R] [--block N] [--set ID=VALUE ...]\n"
                              "                   [--state FILE] [--save-state FILE] [--realtime]\n"
                              "  kivo-host editor BUNDLE [--screenshot FILE] [--seconds S] [--silent]\n"
                              "\n"
                              "ID is a parameter's string ID (such as lo2), its VST3 number, index or name.\n"
                              "VALUE is a plain value in the parameter's unit (1500, 1.5k, 6.0) or on/off.\n"
                              "--state loads a component state (as a DAW stores it) before rendering;\n"
                              "--save-state writes the component state after rendering;\n"
                              "render processes offline, as a DAW does when it exports: as fast as the\n"
                              "plug-in goes, with the plug-in told so; --realtime instead delivers the\n"
                              "blocks at the pace of playback, as a DAW does while playing.\n"
                              "editor shows the plug-in's editor for S seconds (default 2) while playing a\n"
                              "test signal through it (--silent: no audio), and can save a screenshot.\n";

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

    if (args[0] == "editor")
        prepareX11ForPlugins();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    try
    {
        if (args[0] == "info")
            return runInfo (args);
        if (args[0] == "render")
            return runRender (args);
        if (args[0] == "editor")
            return runEditor (args);
        fail ("unknown command " + args[0] + "\n\n" + usageText, exitUsage);
    }
    catch (const Failure& failure)
    {
        std::cerr << "kivo-host: " << failure.message << std::endl;
        return failure.exitCode;
    }
}
