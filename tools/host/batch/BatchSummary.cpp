/*
 * Turns the items of a batch into totals, lines for the terminal and the JSON summary. totalsOf
 * runs first, and its result goes into both summaryTable and summaryJson, so that the two agree.
 * The words for a status come from wordsFor throughout, and statusFromJson reads them back through
 * the same function, which keeps writing and reading in step.
 */
#include "batch/BatchSummary.h"

#include "report/ReportTexts.h"

#include <algorithm>

namespace
{
// The status as summary.json, the finished lines and the table word it.
struct StatusWords
{
    const char* json;
    const char* line; // padded to one width
    const char* table;
};

// The json word is read back when shares are merged, so changing it makes summaries written
// earlier read as failed. The table words for kept and failed end in a colon because the item's
// message follows them.
StatusWords wordsFor (BatchItem::Status status)
{
    switch (status)
    {
    case BatchItem::Status::rendered:
        return { "ok", "ok      ", "ok" };
    case BatchItem::Status::kept:
        return { "kept", "kept    ", "kept: " };
    case BatchItem::Status::waiting: // only ever reported when something went wrong
    case BatchItem::Status::failed:
        break;
    }
    return { "failed", "FAILED  ", "FAILED: " };
}

// Pads but never cuts: a longer text pushes the rest of its row to the right, still two spaces
// apart.
juce::String column (const juce::String& text, int width) { return text.paddedRight (' ', width) + "  "; }

// The widths 9, 13, 13, 22 and 7 are those of summaryTable's heading; change them in both places
// or the columns part.
juce::String renderedRow (const FileSummary& s)
{
    juce::String row;
    row << column (report::timeText (s.durationSeconds), 9)
        << column (report::decibelText (s.peakInDb) + ">" + report::decibelText (s.peakOutDb), 13)
        << column (report::loudnessText (s.loudnessInLufs) + ">" + report::loudnessText (s.loudnessOutLufs), 13);
    if (s.cut)
        row << column (report::largestCutText (*s.cut), 22)
            << column (report::percentText (s.cut->shareOfTimeCutOver1Db), 7);
    row << wordsFor (BatchItem::Status::rendered).table;
    if (s.clippedSamples > 0)
        row << ", " << juce::String (s.clippedSamples) << " samples clipped";
    return row;
}
} // namespace

// An item still waiting is in none of the three counts. Audio and render seconds add up over
// rendered items only, and with several jobs the render seconds can exceed the wall time: 600 s of
// audio rendered in 120 s of render time within 30 s of wall time gives 20x real time and 5x per
// job.
BatchTotals totalsOf (const std::vector<BatchItem>& items, double wallSeconds, int jobs)
{
    BatchTotals totals;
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

juce::String finishedLine (const BatchItem& item)
{
    juce::String line = wordsFor (item.status).line + item.name;
    // Only a rendered item has a summary to quote; the others give their reason instead.
    if (item.status != BatchItem::Status::rendered)
        return line + ": " + item.message;
    line << "  " << report::timeText (item.summary.durationSeconds);
    if (const auto& cut = item.summary.cut)
        line << "  largest cut " << report::largestCutText (*cut) << ", "
             << report::percentText (cut->shareOfTimeCutOver1Db) << " of the time over 1 dB";
    if (item.summary.clippedSamples > 0)
        line << "  " << juce::String (item.summary.clippedSamples) << " samples clipped";
    return line;
}

juce::StringArray summaryTable (const std::vector<BatchItem>& items, const BatchTotals& totals,
                                const juce::File& summaryFile)
{
    // Starts at the length of the heading "file" and grows with the longest name up to 48, so that
    // one very long name does not widen every row.
    int nameWidth = 4;
    for (const auto& item : items)
        nameWidth = std::max (nameWidth, std::min (48, item.name.length()));

    juce::StringArray lines { column ("file", nameWidth) + column ("length", 9) + column ("peak in>out", 13) +
                              column ("LUFS in>out", 13) + column ("largest cut", 22) + column ("cut>1dB", 7) +
                              "result" };
    for (const auto& item : items)
        lines.add (column (item.name, nameWidth) + (item.status == BatchItem::Status::rendered
                                                        ? renderedRow (item.summary)
                                                        : wordsFor (item.status).table + item.message));
    lines.add (juce::String (totals.rendered) + " rendered, " + juce::String (totals.failed) + " failed, " +
               juce::String (totals.kept) + " kept; " + report::timeText (totals.audioSeconds) + " of audio in " +
               report::timeText (totals.wallSeconds) + ": " + juce::String (totals.realTimeFactor(), 1) +
               "x real time (" + juce::String (totals.realTimeFactorPerJob(), 1) + "x per job, " +
               juce::String (totals.jobs) + " jobs), " + juce::String (totals.filesPerMinute(), 1) + " files/min");
    lines.add ("summary: " + summaryFile.getFullPathName());
    return lines;
}

juce::var summaryJson (const std::vector<BatchItem>& items, const BatchTotals& totals, const BatchSource& source)
{
    juce::Array<juce::var> files;
    for (const auto& item : items)
    {
        const bool rendered = item.status == BatchItem::Status::rendered;
        // A rendered entry starts from its own summary's JSON, and name and status are added to
        // it; the others start empty and get the input path and message instead. toJson has to
        // return an object, because the pointer taken from it is used unchecked.
        auto json = rendered ? item.summary.toJson() : juce::var (new juce::DynamicObject());
        auto* object = json.getDynamicObject();
        object->setProperty ("name", item.name);
        object->setProperty ("status", wordsFor (item.status).json);
        if (! rendered)
        {
            object->setProperty ("input", item.input.getFullPathName());
            object->setProperty ("message", item.message);
        }
        files.add (json);
    }
    return summaryJson (files, totals, source);
}

// Takes the totals as given and does not compare them with the entries; the caller keeps the two
// in step.
juce::var summaryJson (const juce::Array<juce::var>& files, const BatchTotals& totals, const BatchSource& source)
{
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
    root->setProperty ("bundle", source.plugin);
    root->setProperty ("format", source.format);
    root->setProperty ("settings", source.settings);
    root->setProperty ("files", files);
    // The var takes over the object made with new and frees it with its last reference, so nothing
    // is deleted here.
    root->setProperty ("totals", juce::var (total));
    return juce::var (root);
}

// Any word other than those for rendered and kept counts as failed, so an entry with an unknown
// status is reported and not passed over.
BatchItem::Status statusFromJson (const juce::String& word)
{
    for (const auto status : { BatchItem::Status::rendered, BatchItem::Status::kept })
        if (word == wordsFor (status).json)
            return status;
    return BatchItem::Status::failed;
}
