// The LV2 bundle beside the VST3 one, through kivo-host: the same plug-in to a host, the same
// sound, and a state of its own.
#include "BitIdentical.h"
#include "BundleFixture.h"
#include "PluginProcessor.h"
#include "core/NamedPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace kivo;

namespace
{
// Given to kivo-host where a bundle path would go, this has the plug-in looked up among the
// installed ones. Several strings further down spell the same URI out again, so a change here has
// to reach those too.
constexpr auto pluginUri = "urn:ostrel-audio:oa-voridod";

// Every one of the 40 parameters away from its default, as --set options.
juce::StringArray everyParameterChanged()
{
    // The result alternates "--set" with "id=value": ten settings for each of four slots make 40
    // pairs, 80 strings. The Ardour test walks the list two at a time and relies on this layout.
    juce::StringArray settings;
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto n = juce::String (slot);
        // The step gives each slot numbers of its own, so a state that mixed slots up would show:
        // lo0 is 100.01 and lo3 is 100.01 + 37.3 * 3 = 211.91, depth0 is 7.7 and depth3 is 10.7.
        const auto step = static_cast<double> (slot);
        for (const auto& change :
             { "on" + n + "=on", "auto" + n + "=on", "deess" + n + "=on", "full" + n + "=on",
               "lo" + n + "=" + juce::String (100.01 + 37.3 * step),
               "hi" + n + "=" + juce::String (5000.3 + 111.1 * step), "q" + n + "=" + juce::String (2.51 + step),
               "atk" + n + "=" + juce::String (0.21 + step), "rel" + n + "=" + juce::String (55.5 + 10.0 * step),
               "depth" + n + "=" + juce::String (7.7 + step) })
            settings.addArray ({ "--set", change });
    }
    return settings;
}

// The text between the quotes that follow `marker`, which is passed without its opening quote: "("
// on a line holding ("Off") gives Off. A marker that is not there gives an empty string, which
// reads as 0 when taken for a number.
juce::String quotedAfter (const juce::String& line, const juce::String& marker)
{
    return line.fromFirstOccurrenceOf (marker + "\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
}
} // namespace

struct Lv2Test : BundleTest
{
    juce::String lv2Bundle = KIVO_LV2_BUNDLE_PATH;
    // The file that render() reads at each call. Tests assign it anew to render something else, so
    // an expected result has to be rendered before the input is swapped.
    juce::File input;

    void SetUp() override
    {
        BundleTest::SetUp();
        // 48123 samples are no multiple of the block lengths used below, so renders end in a short
        // block: blocks of 64 leave 59 samples over, blocks of 333 leave 171.
        input = writeWav ("in.wav", 2, 48000.0, 48000 + 123);
    }

    // Renders `input` through `plugin` with `options`; the output file.
    juce::File render (const juce::String& plugin, const juce::String& name, const juce::StringArray& options)
    {
        // The file is named after `name` alone, so a second render under the same name replaces
        // the first. Callers read the samples into a buffer before they use a name again.
        const auto out = dir.getChildFile (name + ".wav");
        juce::StringArray args { "render", plugin, input.getFullPathName(), out.getFullPathName() };
        args.addArray (options);
        const auto result = runHost (args);
        // An ASSERT cannot be used in a function that returns a value, so a failed run is reported
        // here with its command line and the caller goes on to read whatever file there is.
        EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << "\n" << result.output;
        return out;
    }
};

TEST_F (Lv2Test, InfoShowsTheSameParametersRangesAndDefaultsAsThePlugin)
{
    const auto result = runHost ({ "info", lv2Bundle });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto& out = result.output;
    // The 41 parameters are the processor's own 40 and the Bypass that the host sees beside them,
    // which is why Bypass is checked here by its text and not in the loop below.
    for (const auto* line : {
             "format: LV2\n",
             "uri: urn:ostrel-audio:oa-voridod\n",
             "name: OA VoRidod\n",
             "vendor: Ostrel Audio\n",
             "category: Dynamics Plugin\n",
             "input bus 0: Input, Stereo, 2 channels\n",
             "output bus 0: Output, Stereo, 2 channels\n",
             "latency: 0 samples\n",
             "parameters: 41\n",
             "\"Bypass\", default 0.000000 (\"Off\"), range \"Off\" to \"On\"\n",
         })
        EXPECT_TRUE (out.contains (line)) << "missing: " << line << "\n" << out;

    // Every parameter of the plug-in, with its name, its range and its default as plain values.
    const juce::ScopedJuceInitialiser_GUI juce;
    // The processor built into the test is the reference. It is declared after the JUCE
    // initialiser so that it is destroyed before JUCE is shut down.
    KivoAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 40);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        // Cuts out the rest of the line that describes this one parameter. The ", " after the ID
        // keeps an ID from matching a longer one that begins with it, and an ID that is missing
        // leaves an empty line, which fails the next check.
        const auto line =
            out.fromFirstOccurrenceOf ("id sym:" + id + ", ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        ASSERT_TRUE (line.startsWith ("\"" + ranged->getName (100) + "\", default ")) << id << ": " << line;

        const auto range = ranged->getNormalisableRange();
        // getDefaultValue() is normalised from 0 to 1 while the host prints plain values, so the
        // default goes through the range before the two are compared.
        const auto defaultPlain = range.convertFrom0to1 (ranged->getDefaultValue());
        if (ranged->isBoolean())
        {
            // Switches are printed as words, not numbers, so they are compared as text and skip
            // the numeric checks below.
            EXPECT_EQ (quotedAfter (line, "("), defaultPlain > 0.5f ? "On" : "Off") << id;
            EXPECT_TRUE (line.endsWith ("range \"Off\" to \"On\"")) << id << ": " << line;
            continue;
        }
        // getFloatValue() reads the number at the start of the text and ignores what follows it.
        // EXPECT_FLOAT_EQ allows for the rounding of a value that has been through decimal text.
        EXPECT_FLOAT_EQ (quotedAfter (line, "(").getFloatValue(), defaultPlain) << id << ": " << line;
        EXPECT_FLOAT_EQ (quotedAfter (line, "range ").getFloatValue(), range.start) << id << ": " << line;
        EXPECT_FLOAT_EQ (quotedAfter (line, " to ").getFloatValue(), range.end) << id << ": " << line;
    }
}

// Same settings, same samples: the LV2 render equals the VST3 render bit for bit, with values
// that a normalised float cannot address exactly in a linear range among them.
TEST_F (Lv2Test, RendersAreBitIdenticalToTheVst3Bundle)
{
    struct Case
    {
        juce::StringArray options;
        // Whether the LV2 output has to differ from the input. Without this, two renders that both
        // did nothing would pass as equal.
        bool cuts;
    };
    // The rows expected to leave the sound alone are the one with no settings, and the preset with
    // Bypass on, where the bypass has to win over whatever the preset switches on.
    const Case cases[] {
        { {}, false },
        { { "--preset", "voice-deess" }, true },
        { { "--preset", "voice-resonances", "--block", "333" }, true },
        { { "--preset", "gentle-mix", "--set", "Bypass=on" }, false },
        { { "--set", "on2=on", "--set", "lo2=1500.01", "--set", "hi2=7777.7", "--set", "q2=7.77", "--set", "atk2=0.21",
            "--set", "rel2=123.4", "--set", "depth2=17.3", "--block", "64" },
          true },
        { { "--set", "on0=on", "--set", "full0=on", "--set", "on1=on", "--set", "auto1=on", "--rate", "44100" }, true },
    };
    const auto original = readAudioFile (input);
    for (const auto& [options, cuts] : cases)
    {
        const auto vst3 = readAudioFile (render (bundle, "vst3", options));
        const auto lv2 = readAudioFile (render (lv2Bundle, "lv2", options));
        EXPECT_EQ (! bitIdentical (original, lv2), cuts) << options.joinIntoString (" ");
        EXPECT_TRUE (bitIdentical (vst3, lv2)) << options.joinIntoString (" ");
    }

    // The LV2 plug-in's ports are stereo: a mono file goes through both and comes out mono.
    input = writeWav ("mono.wav", 1, 48000.0, 48000);
    // render() now takes the mono file through the member assigned above. The channel count is
    // checked as well as the samples, since the file must not come back as stereo.
    for (const auto* preset : { "voice-deess", "voice-resonances" })
    {
        const auto vst3 = readAudioFile (render (bundle, "vst3", { "--preset", preset }));
        const auto lv2 = readAudioFile (render (lv2Bundle, "lv2", { "--preset", preset }));
        EXPECT_EQ (lv2.getNumChannels(), 1);
        EXPECT_TRUE (bitIdentical (vst3, lv2)) << preset;
    }
}

// A host applies the bundle's presets as it reads them from the bundle (JUCE's LV2 host,
// through lilv, as jalv and Qtractor do): each sounds as the table's preset of that name does,
// and every value is a decimal, which Qtractor needs to apply it at all.
TEST_F (Lv2Test, TheBundlesPresetsAreTheTablesAndHostsReadEveryValue)
{
    // The same preset by two routes: `name` selects the table's entry in kivo-host and is rendered
    // through VST3, `title` selects what the LV2 bundle itself declares. Equal samples mean that
    // the two sets of values sound alike.
    for (const auto& preset : kivo::namedPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto table = readAudioFile (render (bundle, "vst3", { "--preset", preset.name }));
        const auto applied = readAudioFile (render (lv2Bundle, "lv2", { "--plugin-preset", preset.title }));
        EXPECT_TRUE (bitIdentical (table, applied));
    }
    // A title the bundle does not have must end the run with an error that lists the ones it has,
    // not render with the defaults.
    const auto result = runHost ({ "render", lv2Bundle, input.getFullPathName(),
                                   dir.getChildFile ("none.wav").getFullPathName(), "--plugin-preset", "Nope" });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("has no preset \"Nope\" (it has \"")) << result.output;

    juce::StringArray lines;
    lines.addLines (juce::File (lv2Bundle).getChildFile ("manifest.ttl").loadFileAsString());
    int values = 0;
    for (const auto& line : lines)
        if (line.contains ("pset:value"))
        {
            ++values;
            // The text between pset:value and the semicolon. The check for a point turns down a
            // bare integer: 1 would fail where 1.0 passes.
            const auto value = line.fromFirstOccurrenceOf ("pset:value", false, false)
                                   .upToFirstOccurrenceOf (";", false, false)
                                   .trim();
            EXPECT_TRUE (value.containsChar ('.')) << line;
            EXPECT_LE (value.length(), 7) << "the shortest decimal: " << line;
        }
    // Three presets with all 40 parameters each, 120 values. The count also catches a manifest
    // that could not be read, for which the loop above would have checked nothing.
    EXPECT_EQ (values, 3 * 40);
}

TEST_F (Lv2Test, AStateRestoresTheSoundAndStaysWithItsFormat)
{
    const auto lv2State = dir.getChildFile ("state.ttl");
    const auto vst3State = dir.getChildFile ("state.vst3");
    const auto settings = everyParameterChanged();
    auto withSaving = settings;
    withSaving.addArray ({ "--save-state", lv2State.getFullPathName() });
    // The run that writes the state also gives the sound it has to restore, so both come from one
    // instance with the same settings.
    const auto first = readAudioFile (render (lv2Bundle, "first", withSaving));

    juce::MemoryBlock saved;
    ASSERT_TRUE (lv2State.loadFileAsData (saved));
    EXPECT_TRUE (saved.toString().contains ("lv2:appliesTo <urn:ostrel-audio:oa-voridod>")) << saved.toString();

    const auto again = dir.getChildFile ("again.ttl");
    // No --set here: the state file is the only source of the values. Saving once more from the
    // restored instance and comparing the files also catches a changed value that cannot be heard
    // in this input.
    const auto restored = readAudioFile (render (
        lv2Bundle, "restored", { "--state", lv2State.getFullPathName(), "--save-state", again.getFullPathName() }));
    EXPECT_TRUE (bitIdentical (first, restored));
    EXPECT_TRUE (again.hasIdenticalContentTo (lv2State));

    // A state belongs to the format it was saved through; .vstpreset files to VST3.
    auto vst3Saving = settings;
    vst3Saving.addArray ({ "--save-state", vst3State.getFullPathName() });
    // Run only for the state file it saves; the audio is not looked at.
    render (bundle, "vst3", vst3Saving);
    const auto out = dir.getChildFile ("refused.wav").getFullPathName();
    struct Refusal
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // Each row is a whole command line with the exit code and message it must end in. The two
    // .vstpreset options used with an LV2 plug-in give 2, the others 1.
    const Refusal refusals[] {
        { { "render", lv2Bundle, input.getFullPathName(), out, "--state", vst3State.getFullPathName() },
          1,
          "(an LV2 plug-in takes a state saved from it through LV2)" },
        { { "render", bundle, input.getFullPathName(), out, "--state", lv2State.getFullPathName() },
          1,
          "(a VST3 plug-in takes a state saved from it through VST3)" },
        { { "render", lv2Bundle, input.getFullPathName(), out, "--vstpreset", vst3State.getFullPathName() },
          2,
          "--vstpreset is for VST3 plug-ins" },
        { { "batch", lv2Bundle, "--out", dir.getFullPathName(), "--save-vstpreset", out, input.getFullPathName() },
          2,
          "--save-vstpreset is for VST3 plug-ins" },
        { { "presets", lv2Bundle, "--write", dir.getFullPathName() }, 1, "from the VST3 bundle" },
    };
    for (const auto& refusal : refusals)
    {
        const auto result = runHost (refusal.args);
        EXPECT_EQ (result.exitCode, refusal.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (refusal.message)) << result.output;
    }
    // The render rows and the batch row all name this one path, so its absence shows that none of
    // them wrote a file before refusing.
    EXPECT_FALSE (juce::File (out).exists());
}

// A URI finds the copy installed where LV2 hosts look; a path loads that very bundle, also
// when another copy of the plug-in is installed.
TEST_F (Lv2Test, AUriFindsTheInstalledCopyAndAPathLoadsItsOwnBundle)
{
    const auto home = dir.getChildFile ("home");
    const auto installed = home.getChildFile (".lv2/OA VoRidod.lv2");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (lv2Bundle).copyDirectoryTo (installed));
    const auto description = installed.getChildFile ("dsp.ttl");
    // Only the copy's name is changed, so the name that info prints tells which of the two bundles
    // was loaded.
    ASSERT_TRUE (description.replaceWithText (
        description.loadFileAsString().replace ("doap:name \"OA VoRidod\"", "doap:name \"Installed VoRidod\"")));
    // The processes started below inherit this HOME, and so find the copy in its .lv2 folder. It
    // stays in force for the path lookup too, where the installed copy must not be picked instead.
    const ScopedEnvironment scopedHome ("HOME", home.getFullPathName());

    auto result = runHost ({ "info", pluginUri });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("name: Installed VoRidod\n")) << result.output;

    result = runHost ({ "info", lv2Bundle });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("name: OA VoRidod\n")) << result.output;

    const auto viaUri = readAudioFile (render (pluginUri, "uri", { "--preset", "voice-deess" }));
    EXPECT_TRUE (bitIdentical (viaUri, readAudioFile (render (bundle, "vst3", { "--preset", "voice-deess" }))));

    const auto batchOut = dir.getChildFile ("batch");
    result = runHost ({ "batch", pluginUri, "--out", batchOut.getFullPathName(), "--preset", "voice-deess", "--float",
                        input.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (bitIdentical (viaUri, readAudioFile (batchOut.getChildFile ("in.wav"))));
    // For a plug-in given by URI the summary's "bundle" holds the URI as it was passed, not the
    // folder it was found in.
    const auto summary = juce::JSON::parse (batchOut.getChildFile ("summary.json"));
    EXPECT_EQ (summary["format"].toString(), "LV2");
    EXPECT_EQ (summary["bundle"].toString(), pluginUri);

    result = runHost ({ "info", "urn:ostrel-audio:not-installed" });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("no LV2 plug-in installed with the URI urn:ostrel-audio:not-installed"))
        << result.output;
}

// Another LV2 host keeps the settings: Ardour's headless Lua session loads the plug-in by URI
// with a preset made of a state kivo-host saved, saves the session and opens it again, and
// the state Ardour saved gives the same sound.
TEST_F (Lv2Test, ArdourSavesAStateThatGivesTheSameSound)
{
    const juce::String ardourLua = KIVO_ARDOUR_LUA;
    if (ardourLua.isEmpty())
        GTEST_SKIP() << "no Ardour Lua session tool in this build";

    const auto state = dir.getChildFile ("state.ttl");
    auto options = everyParameterChanged();
    options.addArray ({ "--save-state", state.getFullPathName() });
    const auto expected = readAudioFile (render (lv2Bundle, "expected", options));

    // The state as an LV2 preset bundle, where Ardour looks for presets.
    const auto presets = dir.getChildFile ("lv2/kivo-test.lv2");
    ASSERT_TRUE (presets.createDirectory());
    // Put in front of both files. Turtle lets a prefix be declared again, so this does no harm
    // where the saved state declares the same ones.
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    const juce::String presetUri = "<urn:ostrel-audio:oa-voridod:kivo-test>";
    ASSERT_TRUE (presets.getChildFile ("manifest.ttl")
                     .replaceWithText (prefixes + presetUri +
                                       " a pset:Preset ; lv2:appliesTo <urn:ostrel-audio:oa-voridod> ; "
                                       "rdfs:seeAlso <preset.ttl> .\n"));
    // The saved state's subject becomes the preset's URI with a label, and the semicolon lets the
    // state's own statements carry on under it. Without the label there would be no "Kivo Test"
    // for the session to ask for.
    ASSERT_TRUE (
        presets.getChildFile ("preset.ttl")
            .replaceWithText (prefixes + state.loadFileAsString().replace ("<urn:ostrel-audio:oa-voridod/savedState>",
                                                                           presetUri + " rdfs:label \"Kivo Test\" ;")));

    const auto session = dir.getChildFile ("session");
    const ScopedEnvironment scopedHome ("HOME", dir.getChildFile ("home").getFullPathName());
    // LV2_PATH replaces the default search folders rather than adding to them, so the system's own
    // folder has to be named beside the bundle's and the preset's.
    const ScopedEnvironment lv2Path ("LV2_PATH", juce::File (lv2Bundle).getParentDirectory().getFullPathName() + ":" +
                                                     presets.getParentDirectory().getFullPathName() + ":/usr/lib/lv2");
    const ScopedEnvironment sessionFolder ("KIVO_ARDOUR_SESSION", session.getFullPathName());
    const ScopedEnvironment presetName ("KIVO_ARDOUR_PRESET", "Kivo Test");
    const auto result = runCommand ({ ardourLua, KIVO_ARDOUR_SCRIPT });
    for (const auto* line :
         { "plugin: OA VoRidod by Ostrel Audio, Dynamics Plugin\n", "preset: Kivo Test\n", "reopened: OA VoRidod\n" })
        EXPECT_TRUE (result.output.contains (line)) << "missing: " << line << "\n" << result.output;

    // Ardour's own controls read what the plug-in holds, each parameter once.
    const juce::ScopedJuceInitialiser_GUI juce;
    KivoAudioProcessor processor;
    // Gives the reference processor the same settings from the same text. The pair at the end is
    // --save-state with its path, which the test for "--set" passes over.
    for (int i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == "--set")
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (
                processor.parameters.getParameter (options[i + 1].upToFirstOccurrenceOf ("=", false, false)));
            ASSERT_NE (parameter, nullptr) << options[i + 1];
            // getValueForText() turns the text into the normalised value that
            // setValueNotifyingHost() expects, so "on" and "211.91" both go through the
            // parameter's own parsing.
            parameter->setValueNotifyingHost (
                parameter->getValueForText (options[i + 1].fromFirstOccurrenceOf ("=", false, false)));
        }
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto marker = "control: " + ranged->getName (100) + "=";
        // Equal first and last positions mean that the marker is not repeated. They are also
        // equal, at -1, when it is missing, which the check for an empty value below catches.
        EXPECT_EQ (result.output.indexOf (marker), result.output.lastIndexOf (marker)) << marker;
        const auto shown =
            result.output.fromFirstOccurrenceOf (marker, false, false).upToFirstOccurrenceOf ("\n", false, false);
        ASSERT_TRUE (shown.isNotEmpty()) << marker << "\n" << result.output;
        EXPECT_FLOAT_EQ (shown.getFloatValue(), ranged->convertFrom0to1 (ranged->getValue())) << marker;
    }

    const auto saved = session.findChildFiles (juce::File::findFiles, true, "state.ttl");
    // Exactly one state file, so that saved[0] is sure to be the one Ardour wrote for this
    // plug-in.
    ASSERT_EQ (saved.size(), 1) << result.output;
    EXPECT_TRUE (bitIdentical (
        expected, readAudioFile (render (lv2Bundle, "ardour", { "--state", saved[0].getFullPathName() }))));
}

// Other LV2 effects: a mono-only one (Ardour's delay, ports without a group) takes a mono
// file as it is and a stereo file on one instance per channel, as a DAW's stereo track runs it.
TEST_F (Lv2Test, AMonoOnlyEffectRunsOncePerChannel)
{
    constexpr auto monoEffect = "urn:ardour:a-delay";
    if (! juce::File ("/usr/lib/lv2/a-delay.lv2").isDirectory())
        GTEST_SKIP() << "Ardour's LV2 effects are not installed";

    const auto stereo = readAudioFile (render (monoEffect, "stereo", {}));
    ASSERT_EQ (stereo.getNumChannels(), 2);
    // Read before the loop, which points `input` at a one-channel file in its first pass; both
    // channels have to come from the stereo original.
    const auto original = readAudioFile (input);
    for (int c = 0; c < 2; ++c)
    {
        juce::AudioBuffer<float> channel (1, original.getNumSamples());
        channel.copyFrom (0, 0, original, c, 0, original.getNumSamples());
        input = dir.getChildFile ("channel" + juce::String (c) + ".wav");
        // Written as float so that the channel's samples reach the effect unrounded, as they were
        // in the stereo file.
        writeAudioFile (input, channel, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto mono = readAudioFile (render (monoEffect, "mono", {}));
        juce::AudioBuffer<float> fromStereo (1, stereo.getNumSamples());
        fromStereo.copyFrom (0, 0, stereo, c, 0, stereo.getNumSamples());
        // The effect has to change the sound, or the comparison after it would hold for a host
        // that passed the audio straight through.
        EXPECT_FALSE (bitIdentical (channel, mono)) << c;
        EXPECT_TRUE (bitIdentical (fromStereo, mono)) << c;
    }
}
