#include "WindowMedians.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kivo
{
namespace
{
// A key whose unsigned order is the floats' order.
uint32_t orderedKey (float value) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

float valueOfKey (uint32_t key) noexcept
{
    const uint32_t bits = (key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key;
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// Where the k-th set bit of a byte lies, for every byte and k.
struct BitPositions
{
    uint8_t at[256][8] {};
    constexpr BitPositions()
    {
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0, k = 0; bit < 8; ++bit)
                if ((byte >> bit & 1) != 0)
                    at[byte][k++] = static_cast<uint8_t> (bit);
    }
};
constexpr BitPositions bitPositions;

// The set bit of `word` that has `before` set bits below it. Broadword and without a branch:
// the bytes' counts of set bits, summed up the word by one multiplication, find the byte, and
// a table the bit. No popcount instruction is assumed.
int selectBit (uint64_t word, int before) noexcept
{
    constexpr uint64_t ones = 0x0101010101010101u;
    uint64_t counts = word - ((word >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    const uint64_t countsUpTo = counts * ones; // byte i: the set bits in bytes 0 .. i

    int byte = 0, below = 0;
    for (int b = 0; b < 7; ++b)
    {
        const int upTo = static_cast<int> ((countsUpTo >> (8 * b)) & 0xff);
        const bool past = upTo <= before;
        byte += past ? 1 : 0;
        below = past ? upTo : below;
    }
    return 8 * byte + bitPositions.at[(word >> (8 * byte)) & 0xff][before - below];
}
} // namespace

void WindowMedians::rank (const float* values, int n) noexcept
{
    uint32_t anySet = 0, allSet = ~0u;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t key = orderedKey (values[i]);
        items[i] = uint64_t { key } << 32 | static_cast<uint32_t> (i);
        anySet |= key;
        allSet &= key;
    }

    // A radix sort on the 24 key bits from the highest that differs between values, a byte
    // per pass; levels in dB span a few octaves, so those bits hold the exponent's differing
    // bits and some twenty bits of mantissa. (Two passes leave so many values alike in their
    // sorted bits that ordering them costs as much as the third pass.) The two halves of the
    // row are scattered side by side: within one half, consecutive values mostly land in the
    // same bucket, and each would wait for the previous one's count.
    const uint32_t differing = anySet & ~allSet;
    const int highestDiffering = differing == 0 ? 15 : 31 - __builtin_clz (differing);
    constexpr int passes = 3;
    const int lowestSorted = 32 + std::max (0, highestDiffering - (8 * passes - 1));
    int counts[passes][256] {};
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < passes; ++b)
            ++counts[b][(items[i] >> (lowestSorted + 8 * b)) & 0xff];

    const int half = n / 2;
    uint64_t* from = items;
    uint64_t* to = sortedItems;
    for (int b = 0; b < passes; ++b)
    {
        const int shift = lowestSorted + 8 * b;
        int inFirstHalf[256] {};
        for (int i = 0; i < half; ++i)
            ++inFirstHalf[(from[i] >> shift) & 0xff];
        int startsFirst[256], startsSecond[256];
        for (int v = 0, start = 0; v < 256; ++v)
        {
            startsFirst[v] = start;
            startsSecond[v] = start + inFirstHalf[v];
            start += counts[b][v];
        }
        for (int i = 0; i < half; ++i)
        {
            const uint64_t first = from[i], second = from[half + i];
            to[startsFirst[(first >> shift) & 0xff]++] = first;
            to[startsSecond[(second >> shift) & 0xff]++] = second;
        }
        if (n % 2 != 0)
            to[startsSecond[(from[n - 1] >> shift) & 0xff]++] = from[n - 1];
        std::swap (from, to);
    }

    // Values alike in those bits are nearly always equal, and the stable passes left equal
    // values in order: a run not yet in order is sorted on the whole key, which keeps the worst
    // case (values a few floats apart) at n log n.
    const uint64_t sortedBits = ~uint64_t { 0 } << lowestSorted;
    for (int start = 0, i = 1; i <= n; ++i)
    {
        if (i < n && ((from[i] ^ from[start]) & sortedBits) == 0)
            continue;
        if (i - start > 1 && ! std::is_sorted (from + start, from + i))
            std::sort (from + start, from + i);
        start = i;
    }

    for (int r = 0; r < n; ++r)
    {
        sortedValues[r] = valueOfKey (static_cast<uint32_t> (from[r] >> 32));
        rankOf[from[r] & 0xffff] = static_cast<int16_t> (r);
    }

    std::memset (members, 0, sizeof members);
    std::memset (membersPerWord, 0, sizeof membersPerWord);
    windowFrom = 0;
    windowTo = -1;
    count = 0;
}

void WindowMedians::add (int index) noexcept
{
    const int r = rankOf[index];
    members[r / 64] |= uint64_t { 1 } << (r % 64);
    ++membersPerWord[r / 64];
    ++count;
}

void WindowMedians::remove (int index) noexcept
{
    const int r = rankOf[index];
    members[r / 64] &= ~(uint64_t { 1 } << (r % 64));
    --membersPerWord[r / 64];
    --count;
}

void WindowMedians::slideTo (int from, int to) noexcept
{
    // Past the old window entirely: it empties first, and only the new range enters.
    if (from > windowTo)
    {
        for (int i = windowFrom; i <= windowTo; ++i)
            remove (i);
        windowFrom = from;
        windowTo = from - 1;
    }
    for (; windowFrom < from; ++windowFrom)
        remove (windowFrom);
    for (; windowTo < to; ++windowTo)
        add (windowTo + 1);
}

float WindowMedians::median() const noexcept
{
    // The word that holds the median, found without a branch: the ranks are random, so a
    // branch per word would guess wrong at about every call.
    const int before = count / 2;
    int word = 0, below = 0, seen = 0;
    for (int w = 0; w < words; ++w)
    {
        seen += membersPerWord[w];
        const bool past = seen <= before;
        word += past ? 1 : 0;
        below = past ? seen : below;
    }
    return sortedValues[word * 64 + selectBit (members[word], before - below)];
}
} // namespace kivo
