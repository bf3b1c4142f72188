// kivo-host merge: the shares of a batch that several tasks rendered (kivo-host batch
// --shard K/N, one task per share) joined into the batch's summary.json and table.

#include "batch/ShardMerge.h"
#include "cli/Console.h"
#include "cli/OptionReader.h"
#include "cli/PluginArgument.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "hosting/Failure.h"
#include "hosting/Files.h"

#include <iostream>

// Joins the share summaries found in one folder and writes the result back into that same folder.
// Parsing starts at 1, as there is no plug-in argument.
int runMerge (const juce::StringArray& args)
{
    juce::String folderArgument;
    bool quiet = false;
    for (OptionReader reader (args, 1); reader.more();)
    {
        if (reader.takeSwitch ("--quiet", quiet))
            continue;
        // A second folder is rejected: once folderArgument is filled, the first test is true,
        // takeArgument is not called, and the first folder is not overwritten.
        if (folderArgument.isNotEmpty() || ! reader.takeArgument (folderArgument))
            reader.rejectNext();
    }
    if (folderArgument.isEmpty())
        fail ("merge needs the batch's output folder\n\n" + juce::String (usageText), exitUsage);
    const auto folder = fileFromArgument (folderArgument);
    if (! folder.isDirectory())
        fail ("no folder " + folder.getFullPathName());

    const auto merged = mergeShares (folder);
    const auto summaryFile = folder.getChildFile ("summary.json");
    const auto text = jsonText (summaryJson (merged.files, merged.totals, merged.source), false) + "\n";
    writeFileInPlace (summaryFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (! quiet)
        for (const auto& line : summaryTable (merged.items, merged.totals, summaryFile))
            printLine (line);
    // Shares with failures are named even with --quiet, which silences only the table. They also
    // decide the exit status, after summary.json has been written.
    for (const auto& share : merged.sharesWithFailures)
        std::cerr << "kivo-host: failed in share " << share << std::endl;
    return merged.sharesWithFailures.isEmpty() ? exitOk : exitFailure;
}
