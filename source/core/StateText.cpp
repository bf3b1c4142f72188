/*
 * Screens text in loops without recursion, so that hostile nesting cannot use up the stack here.
 * The size and encoding are checked first; then a walk from tag to tag keeps a running depth,
 * jumping over each tag as a whole so that a '<' or '>' inside a quoted attribute is not taken for
 * markup. Reading an integer is independent of these checks and needs null-terminated text.
 */
#include "StateText.h"

#include <algorithm>
#include <limits>

namespace kivo
{
namespace statetext
{
namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Index one past the '>' that ends the tag starting at `start`, skipping quoted
// attribute values (which may legally hold '>' and "/>"); `length` if it never ends.
std::size_t endOfTag (const char* text, std::size_t start, std::size_t length, bool& selfClosing) noexcept
{
    char quote = 0;
    for (std::size_t i = start + 1; i < length; ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            // i - 1 is at least `start`, so this never reads before the tag.
            selfClosing = text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = false;
    return length;
}
} // namespace

bool isValidUtf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;
    while (i < length)
    {
        const unsigned c = bytes[i];
        std::size_t extra = 0;
        unsigned minimum = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0)
            extra = 1, minimum = 0x80;
        else if ((c & 0xf0) == 0xe0)
            extra = 2, minimum = 0x800;
        else if ((c & 0xf8) == 0xf0)
            extra = 3, minimum = 0x10000;
        else
            return false;
        // With two bytes left, a three-byte sequence (extra = 2) fails here, before the loop could
        // read past the end.
        if (length - i <= extra)
            return false;

        // The mask keeps the lead byte's payload bits: e2 82 ac starts as 2, becomes 0x82 and ends
        // as 0x20ac.
        unsigned codePoint = c & (0x3fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isAcceptable (const char* text, std::size_t length) noexcept
{
    // The length is tested first, so oversized text is refused without being scanned.
    if (length > maxTextBytes || ! isValidUtf8 (text, length))
        return false;

    int depth = 0;
    std::size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const char next = i + 1 < length ? text[i + 1] : 0;
        if (next == '!')
            return false;

        bool selfClosing = false;
        const std::size_t end = endOfTag (text, i, length, selfClosing);

        // A stray closing tag leaves the depth at 0; a negative depth would let later elements
        // nest beyond the limit.
        if (next == '/')
            depth = depth > 0 ? depth - 1 : 0;
        else if (next != '?')
        {
            // Self-closing elements count here too: one inside four open elements is refused,
            // though it would not raise the depth.
            if (depth + 1 > maxElementDepth)
                return false;
            if (! selfClosing)
                ++depth;
        }
        i = end;
    }
    return true;
}

int32_t parseLeadingInt (const char* text) noexcept
{
    if (text == nullptr)
        return 0;

    while (isSpace (*text))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';

    // 2^31, the magnitude of the smallest int32_t. Capping after every digit keeps the product
    // within 64 bits however many digits follow.
    constexpr int64_t limit = static_cast<int64_t> (std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = std::min<int64_t> (magnitude * 10 + (*text - '0'), limit);

    if (negative)
        return static_cast<int32_t> (-magnitude);
    // The positive range ends one lower, so 2147483648 gives 2147483647, while -2147483648 is
    // returned exactly.
    return static_cast<int32_t> (std::min<int64_t> (magnitude, limit - 1));
}
} // namespace statetext
} // namespace kivo
