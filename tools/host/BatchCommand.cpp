// kivo-host batch: many audio files through the plug-in, each rendered offline on its own
// instance, several at once, with a summary of what was done to each.

#include "BatchPlan.h"
#include "BatchProgress.h"
#include "BatchRunner.h"
#include "CommandLine.h"
#include "PluginLoader.h"
#include "PluginSettings.h"
#include "ReportImage.h"

#include <unistd.h>

namespace
{
// What the command line asked for, filled in by parseBatchOptions and then only read. The block
// size stays text because it is passed on as an argument to the renders; checkSettings turns it
// back into a number for its trial load.
struct BatchOptions
{
    PluginLocation plugin;
    BatchOutputs outputs;
    int jobs = juce::SystemStats::getNumCpus();
    bool quiet = false;
    juce::String blockSize = "512";
    PluginSettings settings;
    juce::File vstPresetOut;
    juce::StringArray inputs;
};

// Reads the arguments from index 2 on, since 0 is the command and 1 the plug-in. Options and
// inputs may be mixed in any order, so the rules about what must be present or fit together wait
// until the loop is done. Mistakes found here leave as a Failure with the usage exit status.
BatchOptions parseBatchOptions (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    BatchOptions options;
    options.plugin = pluginLocationFromArgument (args[1]);
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (options.settings.takeOption (args, i))
            continue;
        if (! flag.startsWith ("--"))
        {
            options.inputs.add (flag);
            continue;
        }
        // The pointers and the names are matched by position: --delta is at index 1 in both, so it
        // sets outputs.delta. A new switch has to go into both lists at the same place.
        bool* const switches[] { &options.outputs.floatWav, &options.outputs.delta, &options.outputs.report,
                                 &options.outputs.force, &options.quiet };
        const juce::StringArray switchNames { "--float", "--delta", "--report", "--force", "--quiet" };
        if (switchNames.contains (flag))
        {
            *switches[switchNames.indexOf (flag)] = true;
            continue;
        }
        // Tested before the value is looked for, so an unknown option in last place is reported as
        // unknown and not as lacking a value.
        if (! juce::StringArray { "--out", "--jobs", "--block", "--save-vstpreset" }.contains (flag))
            fail ("unknown option " + flag, exitUsage);
        if (i + 1 >= args.size())
            fail ("missing value after " + flag, exitUsage);
        const auto value = args[++i];
        if (flag == "--out")
            options.outputs.folder = fileFromArgument (value);
        else if (flag == "--jobs")
        {
            options.jobs = value.getIntValue();
            // getIntValue reads the leading digits and drops the rest, so 4x would pass as 4
            // without the digits test. An empty value passes that test but reads as 0 and fails
            // the lower limit.
            if (! value.containsOnly ("0123456789") || options.jobs < 1 || options.jobs > 256)
                fail ("--jobs takes a number of files at once from 1 to 256, not " + value, exitUsage);
        }
        else if (flag == "--block")
            options.blockSize = juce::String (parseBlockSize (value));
        else
            options.vstPresetOut = fileFromArgument (value);
    }
    if (options.outputs.folder == juce::File())
        fail ("batch needs --out DIR", exitUsage);
    if (options.inputs.isEmpty())
        fail ("batch needs at least one input file or folder", exitUsage);
    requireVst3ForVstPresets (options.plugin.kind, options.settings, options.vstPresetOut);
    return options;
}

// The settings are tried once on the plug-in before any file renders, so that a mistake in
// them is one clear error instead of one per file.
void checkSettings (const BatchOptions& options)
{
    juce::String error;
    const auto plugin = loadPlugin (options.plugin, 48000.0, options.blockSize.getIntValue(), error);
    if (plugin == nullptr)
        fail (error);
    applyPluginSettings (*plugin->instance, options.settings);
    if (options.vstPresetOut != juce::File())
    {
        // The preset is taken from the trial instance once its settings are applied and settled.
        // It is written before the inputs are searched, so it exists even when the batch then
        // finds no audio.
        settleSettings (*plugin->instance);
        saveVstPresetFile (*plugin->instance, options.vstPresetOut);
    }
}

// One line for an item that has ended, with the status padded to eight characters so that the
// names line up. Failed and kept items show their message and return early; the figures from the
// summary are for rendered ones.
juce::String finishedLine (const BatchItem& item)
{
    if (item.status == BatchItem::Status::failed)
        return "FAILED  " + item.name + ": " + item.message;
    if (item.status == BatchItem::Status::kept)
        return "kept    " + item.name + ": " + item.message;
    juce::String line = "ok      " + item.name + "  " + report::timeText (item.summary.durationSeconds);
    if (const auto& cut = item.summary.cut)
        line << "  largest cut " << report::largestCutText (*cut) << ", "
             << report::percentText (cut->shareOfTimeCutOver1Db) << " of the time over 1 dB";
    if (item.summary.clippedSamples > 0)
        line << "  " << juce::String (item.summary.clippedSamples) << " samples clipped";
    return line;
}

// Counts and times over the batch. audioSeconds and renderSeconds are sums over the rendered
// files, while wallSeconds is the elapsed time of the run, so with several jobs renderSeconds can
// exceed it.
struct Totals
{
    int rendered = 0, failed = 0, kept = 0;
    double audioSeconds = 0.0, renderSeconds = 0.0, wallSeconds = 0.0;
    int jobs = 1;

    // 600 s of audio in 60 s of wall time is 10x; if the renders' own times add up to 200 s, a job
    // ran at 3x on average. A zero time gives 0 rather than a division by zero.
    double realTimeFactor() const { return wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0; }
    double realTimeFactorPerJob() const { return renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0; }
    double filesPerMinute() const { return wallSeconds > 0.0 ? 60.0 * rendered / wallSeconds : 0.0; }
};

// Kept and failed files are counted but add no seconds, so the speed figures rest on rendered
// files.
Totals totalsOf (const std::vector<BatchItem>& items, double wallSeconds, int jobs)
{
    Totals totals;
    totals.wallSeconds = wallSeconds;
    totals.jobs = jobs;
    for (const auto& item : items)
    {
        totals.rendered += item.status == BatchItem::Status::rendered ? 1 : 0;
        totals.failed += item.status == BatchItem::Status::failed ? 1 : 0;
        totals.kept += item.status == BatchItem::Status::kept ? 1 : 0;
        if (item.status == BatchItem::Status::rendered)
        {
            totals.audioSeconds += item.summary.durationSeconds;
            totals.renderSeconds += item.summary.renderSeconds;
        }
    }
    return totals;
}

void printSummary (const std::vector<BatchItem>& items, const Totals& totals, const juce::File& summaryFile)
{
    // Starts at the width of the heading "file" and stops at 48. A longer name is not cut, as
    // padding only adds spaces; it pushes the rest of its own row to the right.
    int nameWidth = 4;
    for (const auto& item : items)
        nameWidth = std::max (nameWidth, std::min (48, item.name.length()));
    auto column = [] (const juce::String& text, int width) { return text.paddedRight (' ', width) + "  "; };

    printLine (column ("file", nameWidth) + column ("length", 9) + column ("peak in>out", 13) +
               column ("LUFS in>out", 13) + column ("largest cut", 22) + column ("cut>1dB", 7) + "result");
    for (const auto& item : items)
    {
        juce::String row = column (item.name, nameWidth);
        if (item.status == BatchItem::Status::rendered)
        {
            const auto& s = item.summary;
            row << column (report::timeText (s.durationSeconds), 9)
                << column (report::decibelText (s.peakInDb) + ">" + report::decibelText (s.peakOutDb), 13)
                << column (report::loudnessText (s.loudnessInLufs) + ">" + report::loudnessText (s.loudnessOutLufs),
                           13);
            if (s.cut)
                row << column (report::largestCutText (*s.cut), 22)
                    << column (report::percentText (s.cut->shareOfTimeCutOver1Db), 7);
            row << "ok";
            if (s.clippedSamples > 0)
                row << ", " << juce::String (s.clippedSamples) << " samples clipped";
        }
        else
            row << (item.status == BatchItem::Status::kept ? "kept: " : "FAILED: ") << item.message;
        printLine (row);
    }
    printLine (juce::String (totals.rendered) + " rendered, " + juce::String (totals.failed) + " failed, " +
               juce::String (totals.kept) + " kept; " + report::timeText (totals.audioSeconds) + " of audio in " +
               report::timeText (totals.wallSeconds) + ": " + juce::String (totals.realTimeFactor(), 1) +
               "x real time (" + juce::String (totals.realTimeFactorPerJob(), 1) + "x per job, " +
               juce::String (totals.jobs) + " jobs), " + juce::String (totals.filesPerMinute(), 1) + " files/min");
    printLine ("summary: " + summaryFile.getFullPathName());
}

// Builds the contents of summary.json: an entry for each item, the totals, and the plug-in and
// settings that produced them. A rendered item's entry is its summary's own JSON with the name and
// status added.
juce::var summaryJson (const std::vector<BatchItem>& items, const Totals& totals, const BatchOptions& options)
{
    juce::Array<juce::var> files;
    for (const auto& item : items)
    {
        auto json =
            item.status == BatchItem::Status::rendered ? item.summary.toJson() : juce::var (new juce::DynamicObject());
        // This points at the object that json holds, so properties set through it end up in json.
        // It is not tested for null, so toJson must return an object.
        auto* object = json.getDynamicObject();
        object->setProperty ("name", item.name);
        object->setProperty ("status", item.status == BatchItem::Status::rendered ? "ok"
                                       : item.status == BatchItem::Status::kept   ? "kept"
                                                                                  : "failed");
        if (item.status != BatchItem::Status::rendered)
        {
            object->setProperty ("input", item.input.getFullPathName());
            object->setProperty ("message", item.message);
        }
        files.add (json);
    }
    // DynamicObject is reference counted: the var it is wrapped in further down takes ownership,
    // so nothing here deletes it.
    auto* total = new juce::DynamicObject();
    total->setProperty ("rendered", totals.rendered);
    total->setProperty ("failed", totals.failed);
    total->setProperty ("kept", totals.kept);
    total->setProperty ("audio_s", totals.audioSeconds);
    total->setProperty ("wall_s", totals.wallSeconds);
    total->setProperty ("x_real_time", totals.realTimeFactor());
    total->setProperty ("x_real_time_per_job", totals.realTimeFactorPerJob());
    total->setProperty ("files_per_minute", totals.filesPerMinute());
    total->setProperty ("jobs", totals.jobs);

    auto* root = new juce::DynamicObject();
    root->setProperty ("bundle", options.plugin.pathOrUri);
    root->setProperty ("format", formatName (options.plugin.kind));
    root->setProperty ("settings", options.settings.asArguments());
    root->setProperty ("files", files);
    root->setProperty ("totals", juce::var (total));
    return juce::var (root);
}

// Counts waiting items only, so it has to be called before the renders change their status.
double audioSecondsToRender (const std::vector<BatchItem>& items)
{
    double seconds = 0.0;
    for (const auto& item : items)
        seconds += item.status == BatchItem::Status::waiting ? item.audioSeconds() : 0.0;
    return seconds;
}

// Renders the waiting items, showing each finished one (and the ones that ended before any
// render) through `finished` and the progress on `progress`.
template <typename Finished>
void renderAll (std::vector<BatchItem>& items, const BatchOptions& options, BatchProgress& progress,
                Finished&& finished)
{
    // Includes items that ended without a render, to match the total given to the progress, which
    // is the size of the whole list: with 10 items of which 2 are kept, the count starts at 2.
    int filesDone = 0;
    for (const auto& item : items)
        if (item.status != BatchItem::Status::waiting)
        {
            finished (item);
            ++filesDone;
        }

    juce::StringArray renderArguments { options.plugin.pathOrUri, "--block", options.blockSize };
    renderArguments.addArray (options.settings.asArguments());
    if (options.outputs.floatWav)
        renderArguments.add ("--float");
    BatchRunner runner (items, renderArguments, options.jobs);
    while (! runner.allFinished())
    {
        // The runner hands back indexes into items. The progress below is refreshed after each
        // wait, even one that brought no finished file.
        for (const auto index : runner.waitForFinished (200))
        {
            finished (items[index]);
            ++filesDone;
        }
        progress.show (filesDone, runner.audioSecondsDone());
    }
    progress.clear();
}
} // namespace

// A mistake in the arguments or the settings ends the command before any file is rendered. A file
// that fails is recorded in its item instead, and turns the exit status into exitFailure at the
// end; kept files do not.
int runBatch (const juce::StringArray& args)
{
    const auto options = parseBatchOptions (args);
    if (! options.outputs.folder.createDirectory())
        fail ("cannot create the output folder " + options.outputs.folder.getFullPathName());
    checkSettings (options);

    auto items = planBatch (options.inputs, options.outputs);
    if (items.empty())
        fail ("no audio files in " + options.inputs.joinIntoString (", "));

    // Descriptors 1 and 2 are standard output and standard error. Lines for finished files appear
    // only when the output is a terminal; a file or pipe gets just the closing table.
    const bool lines = ! options.quiet && isatty (1) != 0;
    BatchProgress progress (static_cast<int> (items.size()), audioSecondsToRender (items),
                            ! options.quiet && isatty (2) != 0);
    // The clock starts after the trial load and the planning, so the speed figures leave those
    // out.
    const auto startTicks = juce::Time::getHighResolutionTicks();
    renderAll (items, options, progress,
               [&] (const BatchItem& item)
               {
                   if (lines)
                   {
                       // The progress has to go first, or the line would run into it on the
                       // terminal.
                       progress.clear();
                       printLine (finishedLine (item));
                   }
                   else if (options.quiet && item.status == BatchItem::Status::failed)
                       std::cerr << "kivo-host: " << item.name << ": " << item.message << std::endl;
               });

    const auto totals =
        totalsOf (items, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks),
                  options.jobs);
    const auto summaryFile = options.outputs.folder.getChildFile ("summary.json");
    const auto summaryText = jsonText (summaryJson (items, totals, options), false) + "\n";
    // Written in quiet mode too, and also when files failed. The byte count leaves out the
    // terminating null.
    writeFileInPlace (summaryFile, summaryText.toRawUTF8(), summaryText.getNumBytesAsUTF8());
    if (! options.quiet)
        printSummary (items, totals, summaryFile);
    return totals.failed > 0 ? exitFailure : exitOk;
}
