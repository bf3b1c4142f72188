// kivo-host batch: many audio files through the plug-in, each rendered offline on its own
// instance, several at once, with a summary of what was done to each.

#include "batch/BatchPlan.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "batch/BatchShard.h"
#include "batch/BatchSummary.h"
#include "batch/ShardMerge.h"
#include "cli/Console.h"
#include "cli/OptionReader.h"
#include "cli/PluginArgument.h"
#include "cli/SettingsOptions.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/Failure.h"
#include "hosting/Files.h"
#include "hosting/PluginSettings.h"
#include "render/RenderProtocol.h"

#include <iostream>

#include <unistd.h>

namespace
{
// What one batch run was asked for. blockSize stays text because it is passed on as a command-line
// argument to the renders; checkSettings turns it into a number for its own instance.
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
    BatchShard shard;
};

BatchOptions parseBatchOptions (const juce::StringArray& args)
{
    if (args.size() < 2)
        fail (usageText, exitUsage);
    BatchOptions options;
    options.plugin = pluginLocationFromArgument (args[1]);
    auto& outputs = options.outputs;
    // Parsing starts at 2: args[0] is the command's name and args[1] the plug-in, already read
    // above.
    for (OptionReader reader (args, 2); reader.more();)
    {
        juce::String value;
        // The chain stops at the first option that matches, so one pass of the loop takes one
        // option, and more() is asked again before the next.
        if (takeSettingsOption (reader, options.settings) || reader.takeSwitch ("--float", outputs.floatWav) ||
            reader.takeSwitch ("--delta", outputs.delta) || reader.takeSwitch ("--report", outputs.report) ||
            reader.takeSwitch ("--force", outputs.force) || reader.takeSwitch ("--quiet", options.quiet))
            continue;
        if (reader.takeArgument (value))
            options.inputs.add (value);
        else if (reader.takeValue ("--out", value))
            outputs.folder = fileFromArgument (value);
        else if (reader.takeValue ("--jobs", value))
            options.jobs = wholeNumberFrom ("--jobs", value, "a number of files at once", 1, 256);
        else if (reader.takeValue ("--block", value))
            options.blockSize = juce::String (blockSizeFrom (value));
        else if (reader.takeValue ("--save-vstpreset", value))
            options.vstPresetOut = fileFromArgument (value);
        else if (reader.takeValue ("--shard", value))
        {
            // An empty result means the text is no valid K/N, such as 5/4. Without --shard,
            // options.shard keeps its default, and runBatch asks isWhole() to choose between the
            // two kinds of summary.
            const auto shard = BatchShard::fromText (value);
            if (! shard)
                fail ("--shard takes K/N, this task's share K of N (1 <= K <= N), not " + value.quoted(), exitUsage);
            options.shard = *shard;
        }
        else
            reader.rejectNext();
    }
    // These checks wait for the end of the loop because options and inputs may come in any order.
    if (outputs.folder == juce::File())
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
    // The rate of 48000 serves this trial only, as no input has been opened yet. The instance is
    // local to this function; the files are rendered with the settings passed on as arguments.
    const auto plugin = loadPlugin (options.plugin, 48000.0, options.blockSize.getIntValue(), error);
    if (plugin == nullptr)
        fail (error);
    applyPluginSettings (*plugin->instance, options.settings);
    // The preset file is written here from the trial instance, once per run. renderAll does not
    // pass --save-vstpreset on, so the renders do not write it again.
    if (options.vstPresetOut != juce::File())
    {
        settleSettings (*plugin->instance);
        saveVstPresetFile (*plugin->instance, options.vstPresetOut);
    }
}

double audioSecondsToRender (const std::vector<BatchItem>& items)
{
    // Only waiting items count, since the others will not be rendered: waiting items of 10 s and
    // 20 s beside a 60 s item that has already ended give 30.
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
    // Counts every item that has ended, rendered or not, because BatchProgress was given
    // items.size() as its total. Counting renders alone would leave the display short of that
    // total at the end.
    int filesDone = 0;
    for (const auto& item : items)
        if (item.status != BatchItem::Status::waiting)
        {
            finished (item);
            ++filesDone;
        }

    // The part of the command line that all renders share: the plug-in, the block size, then the
    // settings rebuilt as options. No input or output path is in it, since those differ from item
    // to item.
    juce::StringArray renderArguments { options.plugin.pathOrUri, "--block", options.blockSize };
    renderArguments.addArray (settingsArguments (options.settings));
    if (options.outputs.floatWav)
        renderArguments.add ("--float");
    BatchRunner runner (items, renderArguments, options.jobs);
    while (! runner.allFinished())
    {
        // The runner reports finished items as indices into items, so the vector must keep its
        // size and order while this loop runs.
        for (const auto index : runner.waitForFinished (200))
        {
            finished (items[index]);
            ++filesDone;
        }
        // Shown after each wait, even one in which no item finished, so the seconds of audio done
        // can advance during long files.
        progress.show (filesDone, runner.audioSecondsDone());
    }
    progress.clear();
}
} // namespace

int runBatch (const juce::StringArray& args)
{
    const auto options = parseBatchOptions (args);
    // Created before checkSettings runs, so a --save-vstpreset file may be placed inside the
    // output folder on a first run.
    if (! options.outputs.folder.createDirectory())
        fail ("cannot create the output folder " + options.outputs.folder.getFullPathName());
    checkSettings (options);

    juce::Array<juce::File> inputs;
    for (const auto& input : options.inputs)
        inputs.add (fileFromArgument (input));
    // Every share plans the whole batch; a share may be empty.
    auto [items, planFiles] = planBatchShare (inputs, options.outputs, options.shard);
    // Looks at the count for the whole plan and not at items.size(): a share without items is no
    // error, and goes on to write its own summary below.
    if (planFiles == 0)
        fail ("no audio files in " + options.inputs.joinIntoString (", "));

    // Standard output (1) and standard error (2) are judged separately. With output piped to a
    // file and errors on a terminal, the line per file is dropped but the progress display stays.
    const bool lines = ! options.quiet && isatty (1) != 0;
    BatchProgress progress (static_cast<int> (items.size()), audioSecondsToRender (items),
                            ! options.quiet && isatty (2) != 0);
    const auto startTicks = juce::Time::getHighResolutionTicks();
    renderAll (items, options, progress,
               [&] (const BatchItem& item)
               {
                   if (lines)
                   {
                       // The progress display has to be erased first, or the finished line would
                       // run into it; renderAll draws it again after the next wait.
                       progress.clear();
                       printLine (finishedLine (item));
                   }
                   else if (options.quiet && item.status == BatchItem::Status::failed)
                       std::cerr << renderProtocol::failurePrefix << item.name << ": " << item.message << std::endl;
               });

    // The time covers renderAll alone; planning and the trial of the settings are done before
    // startTicks is read.
    const auto totals =
        totalsOf (items, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks),
                  options.jobs);
    const BatchSource source { options.plugin.pathOrUri, formatName (options.plugin.kind),
                               settingsArguments (options.settings) };
    const auto& shard = options.shard;
    // A share writes under a name of its own, so several shares can use one output folder. The
    // name summary.json is left to whole batches and to runMerge.
    const auto summaryFile =
        options.outputs.folder.getChildFile (shard.isWhole() ? juce::String ("summary.json") : shard.summaryFileName());
    const auto summary = shard.isWhole() ? summaryJson (items, totals, source)
                                         : shareSummaryJson (items, totals, source, shard, planFiles);
    const auto summaryText = jsonText (summary, false) + "\n";
    // The length must be the count of UTF-8 bytes and not of characters: a file name with an é in
    // it takes one byte more than it has characters, and the end of the JSON would be cut off.
    writeFileInPlace (summaryFile, summaryText.toRawUTF8(), summaryText.getNumBytesAsUTF8());
    if (! options.quiet)
        for (const auto& line : summaryTable (items, totals, summaryFile))
            printLine (line);
    // One failed item is enough for a failure status, but the summary has been written by then and
    // tells which item it was.
    return totals.failed > 0 ? exitFailure : exitOk;
}
