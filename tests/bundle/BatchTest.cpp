// kivo-host's batch, presets and reports through the built bundle.
#include "BitIdentical.h"
#include "BundleFixture.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
// The settings of a render that must cut: batch() passes them on every run, and the report test
// uses them for its cutting case. That test expects the largest cut between 3 and 5 kHz, so the
// band from 2 to 8 kHz has to keep covering it.
const juce::StringArray cutSettings {
    "--set", "on0=on", "--set", "lo0=2000", "--set", "hi0=8000", "--set", "depth0=12"
};

// A folder of four inputs, three readable and one broken, written afresh for each test. The
// readable ones differ in sample rate, container and sample format, so a batch that forced one
// format on its outputs would show.
struct BatchTest : BundleTest
{
    juce::File inputs;

    void SetUp() override
    {
        BundleTest::SetUp();
        inputs = dir.getChildFile ("episodes");
        writeAudioFile (inputs.getChildFile ("a.wav"), burstsOverATone (2, 48000.0, 2.0, 0.1, 0.001f), 48000,
                        SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // The tests rely on this place in the order: b.wav is entry 1 of the summary's files and
        // falls in share 2 of 3. A new input that sorts before it changes both.
        inputs.getChildFile ("b.wav").replaceWithText ("not audio"); // sorts between the good ones
        writeAudioFile (inputs.getChildFile ("season/c.flac"), burstsOverATone (1, 44100.0, 1.5, 0.1, 0.001f), 44100,
                        SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        writeAudioFile (inputs.getChildFile ("season/d.wav"), burstsOverATone (1, 96000.0, 1.0, 0.1, 0.001f), 96000,
                        SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }

    // The exit code is left to the caller, because a run over the whole folder ends with 1 even
    // when all goes as expected: b.wav fails each time.
    RunResult batch (const juce::File& out, const juce::StringArray& options)
    {
        juce::StringArray args { "batch", bundle, "--out", out.getFullPathName() };
        args.addArray (options);
        args.addArray (cutSettings);
        args.add (inputs.getFullPathName());
        return runHost (args);
    }
};
} // namespace

// Three tasks of an array job, each its share, then the merge: what one batch gives, file for
// file (times aside) and byte for byte; the share with the broken file fails, and so does the
// merge, naming it.
TEST_F (BatchTest, SharesAndTheirMergeAreTheBatch)
{
    const auto whole = dir.getChildFile ("whole"), sharded = dir.getChildFile ("sharded");
    ASSERT_EQ (batch (whole, { "--quiet" }).exitCode, 1); // b.wav
    for (int k = 1; k <= 3; ++k)
    {
        // The three shares write into one folder, which works because each names its summary after
        // itself, such as summary-2-of-3.json.
        const auto result = batch (sharded, { "--quiet", "--shard", juce::String (k) + "/3" });
        EXPECT_EQ (result.exitCode, k == 2 ? 1 : 0) << k << result.output; // b.wav is the plan's second file
        EXPECT_TRUE (sharded.getChildFile ("summary-" + juce::String (k) + "-of-3.json").existsAsFile());
    }
    // To be checked before the merge, which writes this file.
    EXPECT_FALSE (sharded.getChildFile ("summary.json").exists());
    const auto merged = runHost ({ "merge", sharded.getFullPathName() });
    EXPECT_EQ (merged.exitCode, 1) << merged.output;
    EXPECT_TRUE (merged.output.contains ("failed in share 2 of 3: b.wav")) << merged.output;
    EXPECT_TRUE (merged.output.contains ("3 rendered, 1 failed")) << merged.output;

    // Times aside, and with the outputs' folder in their paths.
    const auto comparable = [] (const juce::File& summaryFile)
    {
        // Each call parses its own copy, so the properties can be removed without touching the
        // file on disk.
        auto json = juce::JSON::parse (summaryFile);
        for (auto& file : *json["files"].getArray())
            file.getDynamicObject()->removeProperty ("render_s");
        // The totals go as a whole, so the two counts in them are checked on their own below.
        json.getDynamicObject()->removeProperty ("totals");
        return juce::JSON::toString (json).replace (summaryFile.getParentDirectory().getFullPathName(), "OUT");
    };
    EXPECT_EQ (comparable (sharded.getChildFile ("summary.json")), comparable (whole.getChildFile ("summary.json")));
    const auto totals = juce::JSON::parse (sharded.getChildFile ("summary.json"))["totals"];
    EXPECT_EQ (static_cast<int> (totals["rendered"]), 3);
    EXPECT_EQ (static_cast<int> (totals["failed"]), 1);
    for (const char* name : { "a.wav", "season/c.flac", "season/d.wav" })
        EXPECT_TRUE (sharded.getChildFile (name).hasIdenticalContentTo (whole.getChildFile (name))) << name;

    // Exit codes differ by kind of failure: 1 when the work itself fails, as with a folder that
    // isn't there, and 2 when an argument is refused, as with share 4 of 3.
    const auto missing = runHost ({ "merge", dir.getChildFile ("nowhere").getFullPathName() });
    EXPECT_EQ (missing.exitCode, 1) << missing.output;
    const auto badShard = batch (dir.getChildFile ("bad"), { "--shard", "4/3" });
    EXPECT_EQ (badShard.exitCode, 2) << badShard.output;
    EXPECT_TRUE (badShard.output.contains ("--shard takes K/N")) << badShard.output;
}

TEST_F (BatchTest, RendersEveryFileAsOnItsOwnAndABadFileFailsAlone)
{
    // The same inputs with three jobs and with one: the files must not depend on how many are
    // rendered at once. Only the first run asks for deltas, so the comparison also shows that
    // writing a delta leaves the output as it was.
    const auto parallel = dir.getChildFile ("parallel"), serial = dir.getChildFile ("serial");
    const auto result = batch (parallel, { "--jobs", "3", "--delta" });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("3 rendered, 1 failed")) << result.output;
    EXPECT_TRUE (result.output.contains ("b.wav")) << result.output;
    EXPECT_FALSE (result.output.contains ("ok      ")) << "no line per file when the output is no terminal";
    ASSERT_EQ (batch (serial, { "--jobs", "1" }).exitCode, 1);

    const auto summary = juce::JSON::parse (parallel.getChildFile ("summary.json"));
    const auto* files = summary["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 4);
    // The entries keep the order of the inputs even with three jobs, where files may finish in
    // another order.
    EXPECT_EQ ((*files)[1]["name"].toString(), "b.wav");
    EXPECT_EQ ((*files)[1]["status"].toString(), "failed");
    EXPECT_TRUE ((*files)[1]["message"].toString().contains ("not a readable audio file"));

    for (const char* name : { "a.wav", "season/c.flac", "season/d.wav" })
    {
        SCOPED_TRACE (name);
        SF_INFO in {}, out {};
        const auto original = readAudioFile (inputs.getChildFile (name), &in);
        const auto rendered = readAudioFile (parallel.getChildFile (name), &out);
        EXPECT_EQ (out.format, in.format) << "the input's container and sample format";
        EXPECT_EQ (out.samplerate, in.samplerate);
        EXPECT_EQ (out.frames, in.frames);
        // Without this, a batch that merely copied its inputs would pass the checks around it.
        EXPECT_FALSE (bitIdentical (rendered, original)) << "the slot cut the bursts";
        EXPECT_TRUE (parallel.getChildFile (name).hasIdenticalContentTo (serial.getChildFile (name)));
    }

    // In float, the delta and the output add up to the input.
    const auto in = readAudioFile (inputs.getChildFile ("season/d.wav"));
    // The float file is the one to use here: in 16 bits, rounding alone can move a sample by half
    // a step, about 0.000015, well over the 0.000001 allowed below.
    const auto out = readAudioFile (parallel.getChildFile ("season/d.wav"));
    const auto delta = readAudioFile (parallel.getChildFile ("season/d.delta.wav"));
    ASSERT_EQ (delta.getNumSamples(), in.getNumSamples());
    float largestError = 0.0f, largestDelta = 0.0f;
    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        largestError =
            std::max (largestError, std::abs (out.getSample (0, i) + delta.getSample (0, i) - in.getSample (0, i)));
        largestDelta = std::max (largestDelta, std::abs (delta.getSample (0, i)));
    }
    EXPECT_LT (largestError, 1.0e-6f);
    // A silent delta beside an untouched output would also add up to the input; this rules that
    // out.
    EXPECT_GT (largestDelta, 0.05f);

    // A second run keeps what is there; the outputs may never overwrite an input.
    const auto again = batch (parallel, { "--quiet" });
    // Still 1, since b.wav fails again while the finished files are kept.
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (juce::JSON::parse (parallel.getChildFile ("summary.json"))["files"][0]["status"] == "kept");
    // With the input folder as the output folder, each output would land on its own input. The
    // refusal has to hold even with --force.
    const auto onInputs = batch (inputs, { "--force" });
    EXPECT_EQ (onInputs.exitCode, 1);
    EXPECT_TRUE (onInputs.output.contains ("would overwrite an input")) << onInputs.output;
    EXPECT_TRUE (readAudioFile (inputs.getChildFile ("a.wav")).getNumSamples() > 0);
    EXPECT_EQ (batch (parallel, { "--jobs", "none" }).exitCode, 2);
}

TEST_F (BatchTest, PresetsAndVstPresetFilesGiveTheirSettingsToARender)
{
    const auto in = inputs.getChildFile ("a.wav");
    const auto presets = dir.getChildFile ("presets");
    ASSERT_EQ (runHost ({ "presets", bundle, "--write", presets.getFullPathName() }).exitCode, 0);
    const auto saved = dir.getChildFile ("saved.vstpreset");

    // Checks with EXPECT, since a fatal ASSERT returns void and can't stand in a lambda that
    // returns the audio.
    auto render = [&] (const juce::String& name, const juce::StringArray& options)
    {
        const auto out = dir.getChildFile (name);
        juce::StringArray args { "render", bundle, in.getFullPathName(), out.getFullPathName() };
        args.addArray (options);
        const auto result = runHost (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudioFile (out);
    };
    // Has to run first: it writes the preset file that the next render loads.
    const auto named =
        render ("named.wav", { "--preset", "voice-resonances", "--save-vstpreset", saved.getFullPathName() });
    const auto fromSaved = render ("saved.wav", { "--vstpreset", saved.getFullPathName() });
    const auto fromShipped = render (
        "shipped.wav", { "--vstpreset", presets.getChildFile ("Voice Resonances.vstpreset").getFullPathName() });

    juce::MemoryBlock file;
    ASSERT_TRUE (saved.loadFileAsData (file));
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (file.getData()), 4), "VST3");
    // Shows that the preset does something; otherwise the two comparisons below would also hold if
    // every render ignored its settings.
    EXPECT_FALSE (bitIdentical (named, readAudioFile (in)));
    EXPECT_TRUE (bitIdentical (fromSaved, named));
    EXPECT_TRUE (bitIdentical (fromShipped, named));
}

TEST_F (BatchTest, TheReportShowsACutOnlyWhereThePlugInCut)
{
    struct Case
    {
        const char* name;
        juce::StringArray settings;
        bool cuts;
    };
    // The bypassed case passes no settings at all, so it tests the plug-in as it loads.
    const Case cases[] { { "bypassed", {}, false }, { "cutting", cutSettings, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto report = dir.getChildFile (juce::String (c.name) + ".report.png");
        juce::StringArray args { "render",
                                 bundle,
                                 inputs.getChildFile ("a.wav").getFullPathName(),
                                 dir.getChildFile (juce::String (c.name) + ".wav").getFullPathName(),
                                 "--report",
                                 report.getFullPathName() };
        args.addArray (c.settings);
        const auto result = runHost (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto image = juce::ImageFileFormat::loadFrom (report);
        // The pixel ranges below are fixed for a 1200 by 900 image. A report that can't be loaded
        // gives a null image of width 0 and stops here.
        ASSERT_EQ (image.getWidth(), 1200);
        ASSERT_EQ (image.getHeight(), 900);
        // The cut map is the lowest of the three panels; its empty cells are the plot's background.
        int cutPixels = 0;
        // Compared exactly, so a grid line or label drawn inside the sampled area would count as a
        // cut and fail the bypassed case.
        const juce::Colour empty (0xff101216);
        // Every second pixel both ways: 100 rows of 465, or 46500 samples. The 300 asked of the
        // cutting case are under 1% of them.
        for (int y = 630; y < 830; y += 2)
            for (int x = 120; x < 1050; x += 2)
                cutPixels += image.getPixelAt (x, y) != empty ? 1 : 0;

        // Only the last extension is replaced: cutting.report.png leads to cutting.report.json.
        const auto json = juce::JSON::parse (report.withFileExtension ("json"));
        if (c.cuts)
        {
            EXPECT_GT (cutPixels, 300);
            EXPECT_GT (static_cast<double> (json["largest_cut_db"]), 4.0);
            EXPECT_NEAR (static_cast<double> (json["largest_cut_hz"]), 4000.0, 1000.0);
            EXPECT_GT (static_cast<double> (json["time_cut_over_1db_percent"]), 20.0);
        }
        else
        {
            EXPECT_EQ (cutPixels, 0);
            EXPECT_EQ (static_cast<double> (json["largest_cut_db"]), 0.0);
        }
    }
}
