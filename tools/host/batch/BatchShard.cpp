/*
 * Reads a share from text such as "2/4" or from a summary's file name, and writes that name. Both
 * readers only split the text; shardOf checks the numbers for them, so the same limits hold for
 * both.
 */
#include "batch/BatchShard.h"

namespace
{
constexpr int largestCount = 100000;

std::optional<int> wholeNumber (const juce::String& text)
{
    // Six digits are enough for largestCount and cannot overflow an int. Signs, spaces and empty
    // text are refused.
    if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getIntValue();
}

std::optional<BatchShard> shardOf (const juce::String& indexText, const juce::String& countText)
{
    const auto index = wholeNumber (indexText), count = wholeNumber (countText);
    if (! index || ! count || *count < 1 || *count > largestCount || *index < 1 || *index > *count)
        return std::nullopt;
    return BatchShard { *index, *count };
}
} // namespace

juce::String BatchShard::summaryFileName() const
{
    return "summary-" + juce::String (index) + "-of-" + juce::String (count) + ".json";
}

std::optional<BatchShard> BatchShard::fromText (const juce::String& text)
{
    if (! text.containsChar ('/'))
        return std::nullopt;
    // Splits at the first slash, so "1/2/3" leaves "2/3" as the count, which is refused.
    return shardOf (text.upToFirstOccurrenceOf ("/", false, false), text.fromFirstOccurrenceOf ("/", false, false));
}

std::optional<BatchShard> BatchShard::fromSummaryFileName (const juce::String& fileName)
{
    if (! fileName.startsWith ("summary-") || ! fileName.endsWith (".json") || ! fileName.contains ("-of-"))
        return std::nullopt;
    const auto middle =
        fileName.fromFirstOccurrenceOf ("summary-", false, false).upToLastOccurrenceOf (".json", false, false);
    return shardOf (middle.upToFirstOccurrenceOf ("-of-", false, false),
                    middle.fromFirstOccurrenceOf ("-of-", false, false));
}
