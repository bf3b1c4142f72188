/*
 * Expands the inputs into a list of items, names what each would write, and settles which fail or
 * are kept before anything renders. planBatchShare gathers every input's path first, then walks
 * the plan in order: outputs are named and checked for clashes at every position, while reading
 * the file and looking for existing outputs is done for the share's own items alone. An item goes
 * on to the next check only while its status is waiting, so the first problem found gives its
 * status and message.
 */
#include "batch/BatchPlan.h"

#include "hosting/Files.h"
#include "render/AudioFile.h"

#include <map>
#include <set>

namespace
{
bool isUnder (const juce::String& path, const juce::String& folder)
{
    // The separator keeps out a sibling whose name merely starts the same: /a/out2/x.wav is not
    // under /a/out. A folder is not under itself either.
    return path.startsWith (folder + juce::File::getSeparatorString());
}

bool isHiddenBelow (const juce::File& file, const juce::File& folder)
{
    // The walk stops at the folder, so dots in the folder's own path hide nothing: for the folder
    // /x/.in, /x/.in/a.wav is taken and /x/.in/.b/a.wav is not. A root is its own parent, which
    // ends the walk too.
    for (auto f = file; f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.getFileName().startsWithChar ('.'))
            return true;
    return false;
}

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
    // Directory listings come in no promised order, and shares take files by position, so the
    // order must be fixed here.
    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    items.insert (items.end(), found.begin(), found.end());
}

void markFailed (BatchItem& item, const juce::String& message)
{
    item.status = BatchItem::Status::failed;
    item.message = message;
}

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

void nameOutputs (BatchItem& item, const BatchOutputs& outputs)
{
    // With floatWav, sub/a.flac writes sub/a.wav, sub/a.delta.wav and sub/a.report.png; an a.wav
    // beside it would then want the same output, which the plan finds as a clash.
    const auto target = outputs.folder.getChildFile (item.name);
    const auto stem = target.getFileNameWithoutExtension();
    const auto extension = outputs.floatWav ? juce::String (".wav") : target.getFileExtension();
    item.output = target.getSiblingFile (stem + extension);
    if (outputs.delta)
        item.delta = target.getSiblingFile (stem + ".delta" + extension);
    if (outputs.report)
        item.report = target.getSiblingFile (stem + ".report.png");
}

// The report's JSON has no field in the item; its path is derived here, a.report.json beside
// a.report.png, so that the clash and the existence checks cover it.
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

BatchShare planBatchShare (const juce::Array<juce::File>& inputs, const BatchOutputs& outputs, const BatchShard& shard)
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

    // Gathered whole before the first output is checked, since an output may hit an input that
    // comes later in the plan.
    std::set<juce::String> inputPaths;
    for (const auto& item : items)
        inputPaths.insert (resolvedPath (item.input));

    // Every share checks the whole plan's outputs, so that a clash fails in whichever share
    // holds the file, as in one batch; only the share's own files are read.
    std::map<juce::String, juce::String> writers; // output path -> the input that writes it
    std::vector<BatchItem> share;
    for (size_t position = 0; position < items.size(); ++position)
    {
        auto& item = items[position];
        nameOutputs (item, outputs);
        const bool mine = shard.takes (position);
        if (mine)
            share.push_back (item); // replaced by how it ends below
        // For the share's own item this is the copy that is returned; the reference holds because
        // share does not grow again in this pass.
        auto& result = mine ? share.back() : item;
        if (item.status != BatchItem::Status::waiting)
            continue;
        for (const auto& file : outputsOf (item))
        {
            const auto path = resolvedPath (file);
            if (inputPaths.count (path) > 0)
                markFailed (result, "its output " + file.getFullPathName() + " would overwrite an input");
            else if (writers.count (path) > 0)
                markFailed (result,
                            "its output " + file.getFullPathName() + " is written for " + writers[path] + " too");
            else
                writers[path] = item.name;
            if (result.status != BatchItem::Status::waiting)
                break;
        }
        if (! mine || result.status != BatchItem::Status::waiting)
            continue;
        // Comes before the look for existing outputs, so an unreadable input ends as failed, not
        // kept.
        probe (result);
        if (result.status != BatchItem::Status::waiting || outputs.force)
            continue;
        for (const auto& file : outputsOf (result))
            if (file.exists())
            {
                result.status = BatchItem::Status::kept;
                result.message = file.getFullPathName() + " exists (--force replaces it)";
                break;
            }
    }
    return { share, static_cast<int> (items.size()) };
}

std::vector<BatchItem> planBatch (const juce::Array<juce::File>& inputs, const BatchOutputs& outputs)
{
    return planBatchShare (inputs, outputs, {}).items;
}
