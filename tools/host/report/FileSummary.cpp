/*
 * Converts one rendered file's summary to JSON and back, and prints JSON as text. toJson and
 * fromJson are two halves of one format, so a property renamed in one must be renamed in the
 * other. Values that may be absent are either left out or written as null. The text keeps three
 * decimals, so numbers read back from it are rounded.
 */
#include "report/FileSummary.h"

namespace
{
juce::var optionalNumber (const std::optional<double>& value)
{
    return value.has_value() ? juce::var (*value) : juce::var();
}

// Both null and a property that isn't there arrive as a void var, so either reads as absent, while
// a measured 0 stays a value.
std::optional<double> readOptional (const juce::var& value)
{
    return value.isVoid() ? std::nullopt : std::optional<double> (static_cast<double> (value));
}
} // namespace

juce::String jsonText (const juce::var& json, bool oneLine)
{
    return juce::JSON::toString (json, juce::JSON::FormatOptions {}.withMaxDecimalPlaces (3).withSpacing (
                                           oneLine ? juce::JSON::Spacing::singleLine : juce::JSON::Spacing::multiLine));
}

juce::var FileSummary::toJson() const
{
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership at once, so the raw pointer needs no delete and stays valid
    // while json lives.
    juce::var json (object);
    object->setProperty ("input", input);
    object->setProperty ("output", output);
    if (delta.isNotEmpty())
        object->setProperty ("delta", delta);
    if (report.isNotEmpty())
        object->setProperty ("report", report);
    object->setProperty ("format", format);
    object->setProperty ("duration_s", durationSeconds);
    object->setProperty ("sample_rate_hz", sampleRateHz);
    object->setProperty ("channels", channels);
    object->setProperty ("peak_in_dbfs", peakInDb);
    object->setProperty ("peak_out_dbfs", peakOutDb);
    object->setProperty ("loudness_in_lufs", optionalNumber (loudnessInLufs));
    object->setProperty ("loudness_out_lufs", optionalNumber (loudnessOutLufs));
    if (cut.has_value())
    {
        object->setProperty ("most_removed_hz", cut->mostRemovedHz);
        object->setProperty ("most_removed_at_s", cut->mostRemovedSeconds);
        object->setProperty ("largest_cut_db", cut->largestCutDb);
        object->setProperty ("largest_cut_hz", cut->largestCutHz);
        object->setProperty ("largest_cut_at_s", cut->largestCutSeconds);
        // As a percentage the share keeps two more digits through the rounding to three decimals:
        // 0.123456 goes out as 12.346 and comes back as 0.12346.
        object->setProperty ("time_cut_over_1db_percent", 100.0 * cut->shareOfTimeCutOver1Db);
    }
    object->setProperty ("clipped_samples", clippedSamples);
    object->setProperty ("render_s", renderSeconds);
    return json;
}

FileSummary FileSummary::fromJson (const juce::var& json)
{
    FileSummary summary;
    summary.input = json["input"].toString();
    summary.output = json["output"].toString();
    summary.delta = json["delta"].toString();
    summary.report = json["report"].toString();
    summary.format = json["format"].toString();
    summary.durationSeconds = json["duration_s"];
    summary.sampleRateHz = json["sample_rate_hz"];
    summary.channels = json["channels"];
    summary.peakInDb = json["peak_in_dbfs"];
    summary.peakOutDb = json["peak_out_dbfs"];
    summary.loudnessInLufs = readOptional (json["loudness_in_lufs"]);
    summary.loudnessOutLufs = readOptional (json["loudness_out_lufs"]);
    // toJson writes the six cut properties together or not at all, so one of them stands for the
    // rest. The braces fill Summary by position, so their order must follow its declaration.
    if (json.hasProperty ("largest_cut_db"))
        summary.cut = CutAnalysis::Summary {
            json["most_removed_hz"],  json["most_removed_at_s"],
            json["largest_cut_db"],   json["largest_cut_hz"],
            json["largest_cut_at_s"], static_cast<double> (json["time_cut_over_1db_percent"]) / 100.0
        };
    summary.clippedSamples = static_cast<juce::int64> (json["clipped_samples"]);
    summary.renderSeconds = json["render_s"];
    return summary;
}
