// The batch plan: which files a batch takes, where their outputs go, and which files fail or
// are kept before anything renders.

#include "batch/BatchPlan.h"
#include "HostTestFolder.h"

#include <map>

namespace
{
using Status = BatchItem::Status;

// How each file of a plan ended, by name, with its message where it has one.
std::map<juce::String, juce::String> outcomes (const std::vector<BatchItem>& items)
{
    // Items are keyed by name, so of two items with the same name only the later one's outcome
    // stays. Tests whose inputs share a name pass a single item instead of the whole plan.
    std::map<juce::String, juce::String> result;
    for (const auto& item : items)
        result[item.name] = juce::String (item.status == Status::waiting ? "waiting"
                                          : item.status == Status::kept  ? "kept: "
                                                                         : "failed: ") +
                            item.message;
    return result;
}
} // namespace

// An input tree written anew for each test, with files a plan takes, files it fails and files it
// leaves out without a word. Taking the folder "in" yields four items: a.wav, broken.wav,
// sub/b.flac and three.wav.
class BatchPlanTest : public HostTestFolder
{
protected:
    void SetUp() override
    {
        HostTestFolder::SetUp();
        writeTone ("in/a.wav");
        writeTone ("in/sub/b.flac", 2, 4800, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        // Hidden in two ways: by the file's own name here, and by its folder's name on the next
        // line.
        writeTone ("in/.hidden.wav");
        writeTone ("in/.cache/c.wav");
        writeTone ("in/three.wav", 3);
        // Two files without audio that end differently: notes.txt never enters the plan, while
        // broken.wav enters it and fails.
        file ("in/notes.txt").replaceWithText ("not audio");
        file ("in/broken.wav").replaceWithText ("not audio either");
    }

    BatchOutputs outputsIn (const juce::String& folderName) const { return { file (folderName) }; }
};

TEST_F (BatchPlanTest, AFolderGivesItsAudioFilesWithTheirPathsLeavingOutHiddenOnes)
{
    const auto items = planBatch ({ file ("in") }, outputsIn ("out"));
    // The whole map is compared, so a hidden file or notes.txt turning up in the plan would fail
    // the test as well.
    const std::map<juce::String, juce::String> expected {
        { "a.wav", "waiting" },
        { "broken.wav", "failed: " + file ("in/broken.wav").getFullPathName() +
                            " is not a readable audio file (Format not recognised.)" },
        { "sub/b.flac", "waiting" },
        { "three.wav", "failed: it has 3 channels; mono or stereo only" },
    };
    EXPECT_EQ (outcomes (items), expected);
    // The indices pin the plan's order too: a.wav is at 0 and sub/b.flac at 2, after broken.wav.
    EXPECT_EQ (items[0].output, file ("out/a.wav"));
    EXPECT_EQ (items[0].frames, 4800);
    EXPECT_DOUBLE_EQ (items[0].audioSeconds(), 0.1);
    EXPECT_EQ (items[2].output, file ("out/sub/b.flac"));
}

TEST_F (BatchPlanTest, OutputsAreNamedForTheRequestedFiles)
{
    BatchOutputs outputs { file ("out"), true, true, true, false };
    const auto items = planBatch ({ file ("in/sub/b.flac") }, outputs);
    ASSERT_EQ (items.size(), 1u);
    // A file given directly goes by its bare name, so its outputs land in "out" itself; found
    // through the folder "in", the same file was sub/b.flac.
    EXPECT_EQ (items[0].name, "b.flac");
    EXPECT_EQ (items[0].output, file ("out/b.wav")); // --float writes WAV
    EXPECT_EQ (items[0].delta, file ("out/b.delta.wav"));
    EXPECT_EQ (items[0].report, file ("out/b.report.png"));
}

TEST_F (BatchPlanTest, AnOutputFolderInsideTheInputFolderIsNoInput)
{
    writeTone ("in/out/a.wav"); // an earlier batch's output
    const auto items = planBatch ({ file ("in") }, outputsIn ("in/out"));
    // Only presence is checked: in/out/a.wav already exists as the output of in/a.wav, so that
    // item is not simply waiting.
    EXPECT_EQ (outcomes (items).count ("out/a.wav"), 0u);
    EXPECT_EQ (outcomes (items).count ("a.wav"), 1u);
}

TEST_F (BatchPlanTest, FilesThatCannotBeWrittenSafelyFailAlone)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::File> inputs;
        const char* outputFolder;
        juce::String expectedOfLast;
    };
    // In the second case the output exists already, yet the item fails instead of being kept: a
    // clash with an input comes before the rule for existing outputs.
    const Case cases[] {
        { "a missing input", { file ("in/missing.wav") }, "out", "failed: no such file" },
        { "an output onto its input",
          { file ("in/a.wav") },
          "in",
          "failed: its output " + file ("in/a.wav").getFullPathName() + " would overwrite an input" },
        { "two inputs onto one output",
          { file ("in/a.wav"), file ("in/sub/../a.wav") },
          "out",
          "failed: its output " + file ("out/a.wav").getFullPathName() + " is written for a.wav too" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto items = planBatch (c.inputs, outputsIn (c.outputFolder));
        // An input that fails still has its item, and back() below needs at least one.
        ASSERT_EQ (items.size(), static_cast<size_t> (c.inputs.size()));
        EXPECT_EQ (outcomes ({ items.back() }).begin()->second, c.expectedOfLast);
    }
}

TEST_F (BatchPlanTest, AnExistingOutputIsKeptUnlessForced)
{
    writeTone ("out/a.wav");
    auto outputs = outputsIn ("out");
    EXPECT_EQ (outcomes (planBatch ({ file ("in/a.wav") }, outputs)).at ("a.wav"),
               "kept: " + file ("out/a.wav").getFullPathName() + " exists (--force replaces it)");

    outputs.report = true;
    writeTone ("out/b.report.json"); // any of a file's outputs keeps it
    // Compared up to and including the first colon, so the test doesn't depend on which output the
    // message names.
    EXPECT_EQ (
        outcomes (planBatch ({ file ("in/sub") }, outputs)).at ("b.flac").upToFirstOccurrenceOf (":", true, false),
        "kept:");

    outputs.force = true;
    EXPECT_EQ (outcomes (planBatch ({ file ("in/a.wav") }, outputs)).at ("a.wav"), "waiting");
}

// The shares of a batch are a partition of its plan, the same on every task: each file in
// exactly one share, in the plan's order, every share checking the whole plan's outputs.
TEST_F (BatchPlanTest, SharesPartitionThePlan)
{
    for (int i = 0; i < 5; ++i)
        writeTone ("in/more/" + juce::String (i) + ".wav");
    const auto whole = planBatch ({ file ("in") }, outputsIn ("out"));
    // The four items of the fixture's tree and the five tones just written.
    ASSERT_EQ (whole.size(), 9u); // failing files among them
    // With 2 and 4 the nine files divide unevenly, with 9 each share has one, and with 13 shares
    // 10 to 13 are empty.
    for (const int count : { 1, 2, 4, 9, 13 })
    {
        SCOPED_TRACE (count);
        std::vector<juce::String> joined (whole.size());
        for (int index = 1; index <= count; ++index)
        {
            const BatchShard shard { index, count };
            const auto share = planBatchShare ({ file ("in") }, outputsIn ("out"), shard);
            EXPECT_EQ (share.planFiles, 9);
            ASSERT_EQ (share.items.size(), static_cast<size_t> (shard.filesOf (9)));
            for (size_t j = 0; j < share.items.size(); ++j)
            {
                // Shares are dealt in turn, not cut as runs: with a count of 4, share 2 holds
                // positions 1 and 5, and share 1 holds 0, 4 and 8.
                const auto position = j * static_cast<size_t> (count) + static_cast<size_t> (index - 1);
                EXPECT_EQ (share.items[j].name, whole[position].name);
                EXPECT_EQ (outcomes ({ share.items[j] }), outcomes ({ whole[position] }));
                joined[position] = share.items[j].name;
            }
            EXPECT_EQ (outcomes (planBatchShare ({ file ("in") }, outputsIn ("out"), shard).items),
                       outcomes (share.items))
                << "the same share every time";
        }
        // A position that no share filled is still an empty string here and differs from the
        // plan's name.
        for (size_t p = 0; p < whole.size(); ++p)
            EXPECT_EQ (joined[p], whole[p].name) << "every file in exactly one share";
    }

    // A clash is found whichever share holds the file that loses it.
    const auto clash = planBatchShare ({ file ("in/a.wav"), file ("in/sub/../a.wav") }, outputsIn ("out"), { 2, 2 });
    // Share 2 of 2 holds just the second input; its rival is in share 1, so the failure shows that
    // outputs are compared before the plan is divided.
    ASSERT_EQ (clash.items.size(), 1u);
    EXPECT_EQ (clash.items[0].status, Status::failed);
}

TEST (BatchShard, ReadsKOfNAndRefusesAnythingElse)
{
    for (const auto* good : { "1/1", "2/4", "4/4", "100000/100000" })
        EXPECT_TRUE (BatchShard::fromText (good).has_value()) << good;
    // 100000 is the largest count accepted, the index runs from 1 to the count, and spaces or
    // trailing characters are refused, not skipped.
    for (const auto* bad : { "", "4", "0/4", "5/4", "-1/4", "1/0", "1/-2", "a/4", "1/4x", "1.5/4", "1/100001", "/4",
                             "1/", " 1/4", "1//4" })
        EXPECT_FALSE (BatchShard::fromText (bad).has_value()) << bad;
    const auto shard = BatchShard::fromText ("3/12");
    ASSERT_TRUE (shard.has_value());
    EXPECT_EQ (shard->summaryFileName(), "summary-3-of-12.json");
    EXPECT_EQ (BatchShard::fromSummaryFileName ("summary-3-of-12.json")->index, 3);
    // Reading a file name back keeps the same range rule: index 13 is beyond a count of 12.
    EXPECT_FALSE (BatchShard::fromSummaryFileName ("summary-13-of-12.json").has_value());
    EXPECT_FALSE (BatchShard::fromSummaryFileName ("summary.json").has_value());
}
