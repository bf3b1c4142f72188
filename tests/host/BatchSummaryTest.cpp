// What a batch hears from its renders and what it tells at the end: the render-to-batch
// lines, summary.json and the summary table.

#include "batch/BatchSummary.h"
#include "render/RenderProtocol.h"

#include <gtest/gtest.h>

namespace
{
FileSummary renderedFile()
{
    // Some values have more decimals than the outputs show, to exercise rounding: -3.0004 must
    // become -3.0. The output loudness stays unset on purpose, so both the JSON and the table have
    // to cope with a missing value.
    FileSummary s;
    s.input = "/in/a.wav";
    s.output = "/out/a.wav";
    s.format = "WAV, Signed 24 bit PCM";
    s.durationSeconds = 10.168;
    s.sampleRateHz = 48000.0;
    s.channels = 2;
    s.peakInDb = -2.9;
    s.peakOutDb = -3.0004;
    s.loudnessInLufs = -20.585;
    s.cut = CutAnalysis::Summary { 4948.9, 5.976, 6.536, 4522.5, 5.342, 0.28924 };
    s.clippedSamples = 3;
    s.renderSeconds = 0.5;
    return s;
}

BatchItem itemOf (const char* name, BatchItem::Status status, const juce::String& message = {})
{
    BatchItem item;
    item.input = juce::File ("/in").getChildFile (name);
    item.name = name;
    item.status = status;
    item.message = message;
    // Only a rendered item carries measurements; kept and failed ones leave the summary in its
    // initial state.
    if (status == BatchItem::Status::rendered)
        item.summary = renderedFile();
    return item;
}
} // namespace

TEST (RenderProtocol, ABatchReadsWhatARenderWrites)
{
    using Kind = renderProtocol::Line::Kind;
    // The frame count lies far above 2147483647, so a 32-bit integer anywhere on the way would
    // spoil it.
    const auto progress = renderProtocol::readLine (renderProtocol::progressLine (123456789012));
    EXPECT_EQ (progress.kind, Kind::progress);
    EXPECT_EQ (progress.framesDone, 123456789012);

    // The whole way of a summary: to JSON, into a protocol line, read back as a line, parsed, and
    // turned into a FileSummary again.
    const auto summary =
        renderProtocol::readLine (renderProtocol::summaryLine (jsonText (renderedFile().toJson(), true)));
    ASSERT_EQ (summary.kind, Kind::summary);
    const auto back = FileSummary::fromJson (juce::JSON::parse (summary.text));
    EXPECT_EQ (back.format, "WAV, Signed 24 bit PCM");
    EXPECT_EQ (back.channels, 2);
    EXPECT_DOUBLE_EQ (back.peakOutDb, -3.0); // three decimals
    EXPECT_EQ (back.loudnessInLufs, -20.585);
    // A missing loudness must come back as missing, not as 0 LUFS, which would be a real reading.
    EXPECT_FALSE (back.loudnessOutLufs.has_value());
    ASSERT_TRUE (back.cut.has_value());
    EXPECT_DOUBLE_EQ (back.cut->largestCutHz, 4522.5);
    EXPECT_NEAR (back.cut->shareOfTimeCutOver1Db, 0.28924, 1.0e-5);
    EXPECT_EQ (back.clippedSamples, 3);

    // The prefix only marks the kind of line and is removed from the text. Ordinary output of a
    // render, as in the last check, must be read as `other` and not as a failure.
    const auto failure = renderProtocol::readLine (juce::String (renderProtocol::failurePrefix) + "no input file");
    EXPECT_EQ (failure.kind, Kind::failure);
    EXPECT_EQ (failure.text, "no input file");
    EXPECT_EQ (renderProtocol::readLine ("rendered 10.17 s (1 ch ...").kind, Kind::other);
}

TEST (BatchSummary, EveryFileIsToldWithHowItEnded)
{
    const std::vector<BatchItem> items { itemOf ("a.wav", BatchItem::Status::rendered),
                                         itemOf ("b.wav", BatchItem::Status::kept, "/out/b.wav exists"),
                                         itemOf ("c.wav", BatchItem::Status::failed, "no such file") };
    // The batch took 2 s with 2 jobs. The real-time factor divides the audio by that time, 10.168
    // / 2 = 5.08, and the factor per job by the time spent rendering, 10.168 / 0.5 = 20.3. Only
    // the rendered file counts for files per minute: 1 in 2 s makes 30, where all three would make
    // 90.
    const auto totals = totalsOf (items, 2.0, 2);
    EXPECT_EQ (totals.rendered, 1);
    EXPECT_EQ (totals.kept, 1);
    EXPECT_EQ (totals.failed, 1);
    EXPECT_DOUBLE_EQ (totals.realTimeFactor(), 10.168 / 2.0);
    EXPECT_DOUBLE_EQ (totals.realTimeFactorPerJob(), 10.168 / 0.5);
    EXPECT_DOUBLE_EQ (totals.filesPerMinute(), 30.0);

    const auto json = summaryJson (items, totals, { "/b/OA VoRidod.vst3", "VST3", { "--preset", "voice-deess" } });
    EXPECT_EQ (json["bundle"].toString(), "/b/OA VoRidod.vst3");
    EXPECT_EQ (json["settings"][1].toString(), "voice-deess");
    // The files keep the order of the items. A rendered file is called "ok" here, and an empty
    // message is left out instead of being written as an empty string.
    const auto* files = json["files"].getArray();
    ASSERT_EQ (files->size(), 3);
    EXPECT_EQ ((*files)[0]["status"].toString(), "ok");
    EXPECT_EQ ((*files)[0]["output"].toString(), "/out/a.wav");
    EXPECT_FALSE ((*files)[0].hasProperty ("message"));
    EXPECT_EQ ((*files)[1]["status"].toString(), "kept");
    EXPECT_EQ ((*files)[2]["status"].toString(), "failed");
    EXPECT_EQ ((*files)[2]["message"].toString(), "no such file");
    EXPECT_EQ ((*files)[2]["input"].toString(), "/in/c.wav");
    EXPECT_EQ (static_cast<int> (json["totals"]["failed"]), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (json["totals"]["audio_s"]), 10.168);

    // Six lines: the header, one for each of the three files, the totals, and a closing line whose
    // text is not compared.
    const auto table = summaryTable (items, totals, juce::File ("/out/summary.json"));
    ASSERT_EQ (table.size(), 6);
    // The padding is part of the expected text, so a change of column width breaks these checks.
    // The missing output loudness shows as "-", and the share 0.28924 as 29 %. Kept and failed
    // files give their message in place of the columns.
    EXPECT_EQ (table[0], "file   length     peak in>out    LUFS in>out    largest cut             cut>1dB  result");
    EXPECT_EQ (table[1], "a.wav  10.2 s     -2.9>-3.0      -20.6>-        6.5 dB at 4.5 kHz       29 %     ok, 3 "
                         "samples clipped");
    EXPECT_EQ (table[2], "b.wav  kept: /out/b.wav exists");
    EXPECT_EQ (table[3], "c.wav  FAILED: no such file");
    EXPECT_EQ (table[4], "1 rendered, 1 failed, 1 kept; 10.2 s of audio in 2.0 s: 5.1x real time (20.3x per job, 2 "
                         "jobs), 30.0 files/min");
    // The line for a single finished file has its own layout, with a status word in front and no
    // column header, but rounds the same values in the same way.
    EXPECT_EQ (finishedLine (items[0]), "ok      a.wav  10.2 s  largest cut 6.5 dB at 4.5 kHz, 29 % of the time over 1 "
                                        "dB  3 samples clipped");
    EXPECT_EQ (finishedLine (items[2]), "FAILED  c.wav: no such file");
}
