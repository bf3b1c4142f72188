// Joining a batch's shares: the checks that keep a merged summary from claiming a batch that
// did not all run, and the order and totals of the one it writes.

#include "batch/ShardMerge.h"
#include "HostTestFolder.h"
#include "hosting/Failure.h"

namespace
{
using Status = BatchItem::Status;

// The durations are the same for each file, so expected totals are simple multiples: five files
// give 5 x 2.0 = 10 s of audio.
BatchItem renderedItem (const juce::String& name)
{
    BatchItem item;
    item.name = name;
    item.status = Status::rendered;
    item.summary.durationSeconds = 2.0;
    item.summary.renderSeconds = 0.5;
    return item;
}

const BatchSource source { "/bundles/OA VoRidod.vst3", "VST3", { "--preset", "voice-deess" } };
// A file's position here decides which share takes it, and the merged lists are expected in this
// order.
const juce::StringArray planNames { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" };

class ShardMergeTest : public HostTestFolder
{
public:
    // Writes share `index` of `count` of the five-file plan as a batch would, with the files
    // `failing` failed and `settings` as given.
    void writeShare (int index, int count, const juce::StringArray& failing = {}, const BatchSource& from = source,
                     const juce::StringArray& extraNames = {})
    {
        // `index` counts from 1, as in "summary-2-of-3.json", while the positions given to takes()
        // count from 0.
        const BatchShard shard { index, count };
        std::vector<BatchItem> items;
        for (int p = 0; p < planNames.size(); ++p)
            if (shard.takes (static_cast<size_t> (p)))
                items.push_back (renderedItem (planNames[p]));
        // Extra names lengthen the share's list, but the plan size written below stays at five, so
        // the share contradicts its own plan.
        for (const auto& name : extraNames)
            items.push_back (renderedItem (name));
        // Failures are marked before totalsOf() runs, so the share's totals count them.
        for (auto& item : items)
            if (failing.contains (item.name))
            {
                item.status = Status::failed;
                item.message = "not a readable audio file";
            }
        // The wall time grows with the index, 2, 3 and 4 s for shares 1 to 3, so a test can tell
        // the longest from the sum or the last read. Each share reports 2 jobs.
        const auto json = shareSummaryJson (items, totalsOf (items, 1.0 + index, 2), from, shard, planNames.size());
        ASSERT_TRUE (file (shard.summaryFileName()).replaceWithText (jsonText (json, false)));
    }

    juce::String mergeFailure()
    {
        try
        {
            mergeShares (folder);
        }
        catch (const Failure& failure)
        {
            // A refused merge is an ordinary failure, with another exit code than a mistake on the
            // command line.
            EXPECT_EQ (failure.exitCode, exitFailure);
            return failure.message;
        }
        // No failure message the tests look for is contained in this word, so a merge that wrongly
        // succeeds fails the case.
        return "merged";
    }
};
} // namespace

TEST_F (ShardMergeTest, JoinsTheSharesInThePlansOrderWithTheirTotals)
{
    for (int k = 1; k <= 3; ++k)
        writeShare (k, 3);
    const auto merged = mergeShares (folder);
    ASSERT_EQ (merged.items.size(), 5u);
    for (int p = 0; p < planNames.size(); ++p)
        EXPECT_EQ (merged.files[p]["name"].toString(), planNames[p]);
    EXPECT_EQ (merged.totals.rendered, 5);
    EXPECT_DOUBLE_EQ (merged.totals.audioSeconds, 10.0);
    EXPECT_DOUBLE_EQ (merged.totals.wallSeconds, 4.0); // the longest share
    // Jobs add up over the shares, 3 x 2, unlike the wall time.
    EXPECT_EQ (merged.totals.jobs, 6);
    EXPECT_EQ (merged.source.settings, source.settings);
    EXPECT_TRUE (merged.sharesWithFailures.isEmpty());
}

TEST_F (ShardMergeTest, RefusesWhatIsNotTheWholeBatch)
{
    struct Case
    {
        const char* what;
        // The fixture comes in as a ShardMergeTest&, which is why writeShare is public: the test's
        // own derived class could not call a protected member through that reference.
        std::function<void (ShardMergeTest&)> write;
        // Only a part of the message, since the first case's text goes on after "in".
        const char* expected;
    };
    // Plug-in and format stay equal, so the settings alone must cause the refusal.
    const BatchSource otherSettings { source.plugin, source.format, { "--preset", "gentle-mix" } };
    // In "two splits" shares 1 and 2 of 2 would make a whole batch by themselves; the stray 1 of 3
    // is enough to refuse it. In "a file twice" share 2 holds its own 2 files plus "a.wav", hence
    // 3.
    const Case cases[] {
        { "no shares", [] (ShardMergeTest&) {}, "no summary-K-of-N.json in" },
        { "a missing share", [] (ShardMergeTest& t) { t.writeShare (1, 3), t.writeShare (3, 3); },
          "1 of 3 shares have no summary (summary-2-of-3.json)" },
        { "two splits", [] (ShardMergeTest& t) { t.writeShare (1, 2), t.writeShare (2, 2), t.writeShare (1, 3); },
          "summaries of more than one split" },
        { "mixed settings",
          [&otherSettings] (ShardMergeTest& t) { t.writeShare (1, 2), t.writeShare (2, 2, {}, otherSettings); },
          "share 2 of 2 (summary-2-of-2.json) was made with another plug-in, other settings or other inputs" },
        { "a file twice", [] (ShardMergeTest& t) { t.writeShare (1, 2), t.writeShare (2, 2, {}, source, { "a.wav" }); },
          "share 2 of 2 lists 3 files, not the 2 of its share of 5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // SetUp runs once for the whole test, not for each case, so summaries of the case before
        // would otherwise be merged too.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        c.write (*this);
        // The second mergeFailure() runs only when the expectation fails, to show the actual
        // message.
        EXPECT_TRUE (mergeFailure().contains (c.expected)) << mergeFailure();
    }
}

TEST_F (ShardMergeTest, AFailedFileIsMergedAndNamedWithItsShare)
{
    writeShare (1, 2);
    writeShare (2, 2, { "d.wav" });
    // A failed file does not stop the merge; it is reported in the result instead of thrown.
    const auto merged = mergeShares (folder);
    EXPECT_EQ (merged.totals.failed, 1);
    // Index 3 is the place of "d.wav" in the plan, not in its share.
    EXPECT_EQ (merged.items[3].status, Status::failed);
    EXPECT_EQ (merged.sharesWithFailures, juce::StringArray { "2 of 2: d.wav" });
}
