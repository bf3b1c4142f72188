/*
 * Turns the files and folders of a batch into a list of items, each with its output paths and a
 * status saying whether it still has to be rendered. Folders are expanded first, so that the set
 * of input paths is complete before an output is compared with it. Then each item in list order
 * has its outputs named, checked for clashes, its audio file probed and, without `force`, its
 * outputs looked up on disk. The first check that stops an item changes its status from `waiting`,
 * and the steps after it are skipped.
 */
#include "batch/BatchPlan.h"

#include "hosting/Files.h"
#include "render/AudioFile.h"

#include <map>
#include <set>

namespace
{
// The added separator makes this a test of whole folder names: with "/" as separator, "/a/bc" is
// not under "/a/b". A folder is not under itself either.
bool isUnder (const juce::String& path, const juce::String& folder)
{
    return path.startsWith (folder + juce::File::getSeparatorString());
}

// Climbs from the file towards `folder` without testing `folder` itself, so a hidden folder given
// as an input is still searched. The root is its own parent, which ends the climb there.
bool isHiddenBelow (const juce::File& file, const juce::File& folder)
{
    for (auto f = file; f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.getFileName().startsWithChar ('.'))
            return true;
    return false;
}

// The exclusion holds only for an output folder strictly inside this one. If both are the same
// folder, or the output folder contains this one, keeping it would leave out every file found.
void addFolder (const juce::File& folder, juce::String outputFolder, std::vector<BatchItem>& items)
{
    // An output folder inside the input folder holds earlier outputs, never inputs.
    if (! isUnder (outputFolder, resolvedPath (folder)))
        outputFolder = {};
    std::vector<BatchItem> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! isAudioFileExtension (file.getFileExtension()) || isHiddenBelow (file, folder) ||
            (outputFolder.isNotEmpty() && isUnder (resolvedPath (file), outputFolder)))
            continue;
        BatchItem item;
        item.input = file;
        item.name = file.getRelativePathFrom (folder);
        found.push_back (item);
    }
    // Directory iteration promises no order. Sorting by name makes the plan, and which of two
    // clashing items comes first, the same in each run; the folders themselves stay in the order
    // given.
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    items.insert (items.end(), found.begin(), found.end());
}

void markFailed (BatchItem& item, const juce::String& message)
{
    item.status = BatchItem::Status::failed;
    item.message = message;
}

// On failure `frames` and `sampleRate` stay 0, so the item counts as 0 seconds of audio.
void probe (BatchItem& item)
{
    juce::String error;
    AudioFileReader reader (item.input, error);
    if (! reader.isOpen())
        return markFailed (item, error);
    const auto& format = reader.format();
    if (format.channels > 2)
        return markFailed (item, "it has " + juce::String (format.channels) + " channels; mono or stereo only");
    item.frames = format.frames;
    item.sampleRate = format.sampleRate;
}

// The name's subfolders carry over: "drums/kick.flac" with `floatWav` gives "drums/kick.wav",
// "drums/kick.delta.wav" and "drums/kick.report.png" under the output folder. A "drums/kick.aiff"
// would then get the same paths, which planBatch catches.
void nameOutputs (BatchItem& item, const BatchOutputs& outputs)
{
    const auto target = outputs.folder.getChildFile (item.name);
    const auto stem = target.getFileNameWithoutExtension();
    const auto extension = outputs.floatWav ? juce::String (".wav") : target.getFileExtension();
    item.output = target.getSiblingFile (stem + extension);
    if (outputs.delta)
        item.delta = target.getSiblingFile (stem + ".delta" + extension);
    if (outputs.report)
        item.report = target.getSiblingFile (stem + ".report.png");
}

// An empty File stands for an output that was not asked for. A report takes two paths, the image
// and the JSON beside it: "kick.report.png" brings "kick.report.json".
juce::Array<juce::File> outputsOf (const BatchItem& item)
{
    juce::Array<juce::File> files { item.output };
    if (item.delta != juce::File())
        files.add (item.delta);
    if (item.report != juce::File())
        files.addArray ({ item.report, item.report.withFileExtension ("json") });
    return files;
}
} // namespace

std::vector<BatchItem> planBatch (const juce::Array<juce::File>& inputs, const BatchOutputs& outputs)
{
    const auto outputFolder = resolvedPath (outputs.folder);
    std::vector<BatchItem> items;
    for (const auto& path : inputs)
    {
        if (path.isDirectory())
        {
            addFolder (path, outputFolder, items);
            continue;
        }
        BatchItem item;
        item.input = path;
        item.name = path.getFileName();
        if (! path.existsAsFile())
            markFailed (item, "no such file");
        items.push_back (item);
    }

    std::set<juce::String> inputPaths;
    for (const auto& item : items)
        inputPaths.insert (resolvedPath (item.input));

    std::map<juce::String, juce::String> writers; // output path -> the input that writes it
    for (auto& item : items)
    {
        nameOutputs (item, outputs);
        if (item.status != BatchItem::Status::waiting)
            continue;
        // The first item to claim a path keeps it and a later one fails, as when the same file is
        // given twice.
        for (const auto& file : outputsOf (item))
        {
            const auto path = resolvedPath (file);
            if (inputPaths.count (path) > 0)
                markFailed (item, "its output " + file.getFullPathName() + " would overwrite an input");
            else if (writers.count (path) > 0)
                markFailed (item, "its output " + file.getFullPathName() + " is written for " + writers[path] + " too");
            else
                writers[path] = item.name;
            if (item.status != BatchItem::Status::waiting)
                break;
        }
        if (item.status != BatchItem::Status::waiting)
            continue;
        probe (item);
        if (item.status != BatchItem::Status::waiting || outputs.force)
            continue;
        // One existing file is enough to keep the whole item, even if its other outputs are
        // absent. Coming after the probe, this reports an unreadable input as failed rather than
        // kept.
        for (const auto& file : outputsOf (item))
            if (file.exists())
            {
                item.status = BatchItem::Status::kept;
                item.message = file.getFullPathName() + " exists (--force replaces it)";
                break;
            }
    }
    return items;
}
