// kivo-host: loads a VST3 or LV2 plug-in the way a DAW does (a VST3 bundle through its
// module entry points, an LV2 bundle or installed URI through lilv) and describes it,
// renders audio files through it, writes presets for it or shows its editor.

#include "CommandLine.h"
#include "EditorWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

const char* const usageText =
    "usage:\n"
    "  kivo-host info PLUGIN\n"
    "  kivo-host render PLUGIN IN OUT [--rate R] [--block N] [SETTINGS] [--float] [--delta FILE]\n"
    "                   [--report FILE.png] [--save-state FILE] [--save-vstpreset FILE] [--realtime]\n"
    "                   [--editor] [--progress-lines]\n"
    "  kivo-host batch PLUGIN --out DIR [--jobs N] [--block N] [SETTINGS] [--float] [--delta] [--report]\n"
    "                  [--force] [--quiet] [--save-vstpreset FILE] INPUT...\n"
    "  kivo-host presets [VST3BUNDLE --write DIR]\n"
    "  kivo-host editor PLUGIN [--screenshot FILE] [--seconds S] [--silent] [--click X,Y]\n"
    "                   [--reopen N] [--hide S]\n"
    "\n"
    "PLUGIN: the path of a VST3 bundle or of an LV2 bundle (*.lv2), or the URI of an LV2 plug-in\n"
    "installed in ~/.lv2, /usr/local/lib/lv2 or /usr/lib/lv2.\n"
    "\n"
    "SETTINGS: a starting point, --preset NAME (kivo-host presets lists them), --state FILE (the\n"
    "plug-in's state as --save-state writes it: a VST3 component state, or an LV2 state as Turtle)\n"
    "or --vstpreset FILE (a DAW's VST3 preset, for VST3 plug-ins), and on top of it --set ID=VALUE\n"
    "...: ID is a parameter's string ID (such as lo2), its VST3 number, index or name; VALUE a plain\n"
    "value in the parameter's unit (1500, 1.5k, 6.0) or on/off.\n"
    "\n"
    "render processes offline, as a DAW does when it exports: as fast as the plug-in goes, with\n"
    "the plug-in told so; --realtime instead delivers the blocks at the pace of playback, and\n"
    "--editor keeps the plug-in's editor open meanwhile. --block random draws every block's size\n"
    "from 1 to 4096 (the same sizes in every run), as some hosts vary them. Audio\n"
    "files are read and written through libsndfile (WAV, AIFF, FLAC, Ogg and more); the output\n"
    "keeps the input's sample format in the container its name asks for, or 32-bit float with\n"
    "--float. --delta writes input minus output (what the plug-in removed); --report writes a\n"
    "picture of the input, the output and the cut, and the same numbers as JSON beside it.\n"
    "--progress-lines prints progress and the summary as lines for another program.\n"
    "\n"
    "batch renders every INPUT file and every audio file in an INPUT folder (keeping their\n"
    "paths under DIR), each on its own plug-in instance, N at once (default: all cores), and\n"
    "writes DIR/summary.json. Existing outputs are kept unless --force. Exit status: 0 when all\n"
    "files rendered, 1 when any failed, 2 for a usage error.\n"
    "\n"
    "presets lists our named presets, or writes them as .vstpreset files into DIR.\n"
    "editor shows the plug-in's editor for S seconds (default 2) while playing a test signal\n"
    "through it (--silent: no audio), opening and closing it N times (--reopen), and can save a\n"
    "screenshot. --click clicks at X,Y in the editor, presses a key over it and tells whether\n"
    "the keyboard stayed with the host. --hide then measures the process's activity for S\n"
    "seconds with the editor shown, and S seconds with its window hidden.\n";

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
        if (args[0] == "presets")
            return runPresets (args);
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
