/*
 * Writes a share's summary and joins the summaries of all shares into one batch. mergeShares reads
 * and sorts them, checks that the split is complete, and compares each share's identity, file
 * count and names before it touches the plan's order. These checks must come first: the join then
 * finds each file by plain arithmetic on its position, with no range checks of its own. Totals are
 * worked out afresh from the joined items, with wall time and jobs taken from the shares.
 */
#include "batch/ShardMerge.h"

#include "hosting/Failure.h"

#include <map>
#include <set>

namespace
{
struct ShareSummary
{
    BatchShard shard;
    juce::File file;
    juce::var json;
};

juce::String shareName (const BatchShard& shard)
{
    return "share " + juce::String (shard.index) + " of " + juce::String (shard.count);
}

std::vector<ShareSummary> readShares (const juce::File& folder)
{
    std::vector<ShareSummary> shares;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "summary-*-of-*.json"))
    {
        // The wildcard also matches names such as summary-a-of-b.json; those hold no share and are
        // passed over.
        const auto shard = BatchShard::fromSummaryFileName (file.getFileName());
        if (! shard)
            continue;
        const auto json = juce::JSON::parse (file);
        if (! json.isObject() || ! json["files"].isArray())
            fail (file.getFullPathName() + " is not a summary kivo-host wrote");
        shares.push_back ({ *shard, file, json });
    }
    if (shares.empty())
        fail ("no summary-K-of-N.json in " + folder.getFullPathName() + " (kivo-host batch --shard K/N writes them)");
    // By count, then by index. checkComplete walks the shares in this order, and mergeShares
    // relies on share K being at K - 1.
    std::sort (shares.begin(), shares.end(),
               [] (const auto& a, const auto& b) {
                   return a.shard.count != b.shard.count ? a.shard.count < b.shard.count
                                                         : a.shard.index < b.shard.index;
               });
    return shares;
}

// One N, and every K of it.
void checkComplete (const std::vector<ShareSummary>& shares)
{
    const int count = shares.front().shard.count;
    for (const auto& share : shares)
        if (share.shard.count != count)
            fail ("summaries of more than one split in the folder: " + shares.front().file.getFileName() + " and " +
                  share.file.getFileName());
    juce::StringArray missing;
    // next moves on only when its share has the index looked for. With shares 1, 2 and 4 of 4,
    // index 3 meets share 4, is noted as missing, and share 4 then matches index 4.
    for (int index = 1, next = 0; index <= count; ++index)
    {
        if (next < static_cast<int> (shares.size()) && shares[static_cast<size_t> (next)].shard.index == index)
            ++next;
        else
            missing.add (BatchShard { index, count }.summaryFileName());
    }
    if (! missing.isEmpty())
        fail (juce::String (missing.size()) + " of " + juce::String (count) + " shares have no summary (" +
              missing.joinIntoString (", ") + "): they did not finish");
}

// What every share must agree on: the plug-in, its settings and the plan.
juce::String batchIdentity (const juce::var& json)
{
    // The keys go in in a fixed order and come out as one line of text, so two shares can be
    // compared as strings whatever the order of keys in their files.
    auto* identity = new juce::DynamicObject();
    for (const auto* key : { "bundle", "format", "settings", "plan_files" })
        identity->setProperty (key, json[key]);
    return juce::JSON::toString (juce::var (identity), true);
}

// Restores what the table and the totals use. Output paths, frames and sample rate keep their
// defaults, so a merged item is for reporting and not for rendering.
BatchItem itemFromJson (const juce::var& file)
{
    BatchItem item;
    item.name = file["name"].toString();
    item.status = statusFromJson (file["status"].toString());
    item.message = file["message"].toString();
    item.input = juce::File (file["input"].toString());
    if (item.status == BatchItem::Status::rendered)
        item.summary = FileSummary::fromJson (file);
    return item;
}
} // namespace

juce::var shareSummaryJson (const std::vector<BatchItem>& items, const BatchTotals& totals, const BatchSource& source,
                            const BatchShard& shard, int planFiles)
{
    auto json = summaryJson (items, totals, source);
    auto* share = new juce::DynamicObject();
    share->setProperty ("index", shard.index);
    share->setProperty ("count", shard.count);
    // json refers to the object that summaryJson built, so these properties land in the returned
    // value.
    json.getDynamicObject()->setProperty ("share", juce::var (share));
    json.getDynamicObject()->setProperty ("plan_files", planFiles);
    return json;
}

MergedBatch mergeShares (const juce::File& folder)
{
    const auto shares = readShares (folder);
    checkComplete (shares);

    const auto identity = batchIdentity (shares.front().json);
    const int planFiles = shares.front().json["plan_files"];
    std::set<juce::String> names;
    for (const auto& share : shares)
    {
        if (batchIdentity (share.json) != identity)
            fail (shareName (share.shard) + " (" + share.file.getFileName() +
                  ") was made with another plug-in, other " + "settings or other inputs than " +
                  shareName (shares.front().shard));
        // A plan of 10 files split in 4 gives shares of 3, 3, 2 and 2. The exact size matters
        // because the join below indexes into these arrays.
        const auto* files = share.json["files"].getArray();
        if (files->size() != share.shard.filesOf (planFiles))
            fail (shareName (share.shard) + " lists " + juce::String (files->size()) + " files, not the " +
                  juce::String (share.shard.filesOf (planFiles)) + " of its share of " + juce::String (planFiles));
        for (const auto& file : *files)
            if (! names.insert (file["name"].toString()).second)
                fail (file["name"].toString() + " is in more than one share");
    }

    MergedBatch merged;
    const auto& first = shares.front().json;
    merged.source = { first["bundle"].toString(), first["format"].toString(), {} };
    if (const auto* settings = first["settings"].getArray())
        for (const auto& setting : *settings)
            merged.source.settings.add (setting.toString());

    // The plan's position p is file p / N of share p mod N + 1.
    const auto count = static_cast<size_t> (shares.front().shard.count);
    for (size_t position = 0; position < static_cast<size_t> (planFiles); ++position)
    {
        // With 4 shares, position 9 is entry 2 of the share at 1, which is share 2: it holds
        // positions 1, 5 and 9.
        const auto& file = (*shares[position % count].json["files"].getArray())[static_cast<int> (position / count)];
        merged.files.add (file);
        merged.items.push_back (itemFromJson (file));
    }

    double longestWall = 0.0;
    int jobs = 0;
    for (const auto& share : shares)
    {
        // Shares count as running side by side, so the batch took as long as its slowest one,
        // while their jobs add up. Two shares of 60 s and 90 s with 8 jobs each give 90 s and 16
        // jobs.
        longestWall = std::max (longestWall, static_cast<double> (share.json["totals"]["wall_s"]));
        jobs += static_cast<int> (share.json["totals"]["jobs"]);
        juce::StringArray failed;
        for (const auto& file : *share.json["files"].getArray())
            if (statusFromJson (file["status"].toString()) == BatchItem::Status::failed)
                failed.add (file["name"].toString());
        if (! failed.isEmpty())
            merged.sharesWithFailures.add (juce::String (share.shard.index) + " of " +
                                           juce::String (share.shard.count) + ": " + failed.joinIntoString (", "));
    }
    // At least one job is reported, even when the summaries give none.
    merged.totals = totalsOf (merged.items, longestWall, std::max (1, jobs));
    return merged;
}
