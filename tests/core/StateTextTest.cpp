/*
 * Checks the two guards on saved state text: one accepts or refuses a whole text by its size,
 * nesting, markup and UTF-8, the other reads an integer off the front of a string. Both tests walk
 * a table with EXPECT, so a failing row is reported and the rows after it still run.
 */
#include "core/StateText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace kivo;

namespace
{
// Opens all the elements before closing them: nested (2) is <a><a></a></a>.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

bool acceptable (const std::string& text) { return statetext::isAcceptable (text.data(), text.size()); }
} // namespace

// Four open elements are the limit. A self-closing element counts as a level too: with a, b, c and
// d open, <e/> is the fifth. In the quoted "/>" row five elements really are open; a scan that
// took the quoted "/>" for an end would see far less depth and let the text through.
TEST (StateText, AcceptsOrRefusesByShape)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    // The size rows have 9 characters around the run of a's, 6 before and 3 after, so 65536 - 9 of
    // them make exactly 64 KiB and one more goes over. The accepted UTF-8 row holds sequences of
    // two, three and four bytes. Of the refused ones, c0 af spells '/' in two bytes instead of
    // one, and ed a0 80 encodes U+D800.
    const Case cases[] {
        { "saved state",
          R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS editorWidth="900"><PARAM id="atk0" value="2.0"/></PARAMS>)",
          true },
        { "empty root", "<PARAMS/>", true },
        { "depth 4", nested (4), true },
        { "depth 5", nested (5), false },
        { "self-closing at depth 5", "<a><b><c><d><e/></d></c></b></a>", false },
        { "entity bomb", R"(<!DOCTYPE PARAMS [<!ENTITY a "x&a;">]><PARAMS x="&a;"/>)", false },
        { "comment", "<PARAMS><!-- hi --></PARAMS>", false },
        { "CDATA", "<PARAMS><![CDATA[x]]></PARAMS>", false },
        { "3000 levels", nested (3000), false },
        { "quoted /> does not close", R"(<a x="/>"><a x="/>"><a x="/>"><a x="/>"><a x="/>"></a></a></a></a></a>)",
          false },
        { "quoted > inside a value", R"(<PARAMS><PARAM id="a" value=">"/></PARAMS>)", true },
        { "64 KiB", "<P x=\"" + std::string (64 * 1024 - 9, 'a') + "\"/>", true },
        { "over 64 KiB", "<P x=\"" + std::string (64 * 1024 - 8, 'a') + "\"/>", false },
        { "UTF-8 text", "<P x=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"/>", true },
        { "sequence cut short at the end", "<P x=\"a\"/>\xf0\x9f", false },
        { "lone continuation byte", "<P x=\"\x80\"/>", false },
        { "overlong slash", "<P x=\"\xc0\xaf\"/>", false },
        { "surrogate", "<P x=\"\xed\xa0\x80\"/>", false },
        { "invalid lead byte", "<P x=\"\xff\"/>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (acceptable (c.text), c.accepted) << c.what;
}

TEST (StateText, ReadsLeadingIntegersLikeAtoiWithoutOverflow)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Leading blanks and one sign are taken, then digits up to the first other character, so
    // "12.9" gives 12. In "- 5" no digit follows the sign, hence 0. Values beyond the range stop
    // at its nearer end: 2147483648 is one too many and gives INT32_MAX.
    const Case cases[] {
        { "900", 900 },
        { "640px", 640 },
        { "  \t560", 560 },
        { "+700", 700 },
        { "-5", -5 },
        { "abc", 0 },
        { "", 0 },
        { "- 5", 0 },
        { "12.9", 12 },
        { "2147483647", INT32_MAX },
        { "2147483648", INT32_MAX },
        { "99999999999999999999999", INT32_MAX },
        { "-2147483648", INT32_MIN },
        { "-99999999999999999999999", INT32_MIN },
    };
    for (const auto& c : cases)
        EXPECT_EQ (statetext::parseLeadingInt (c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ (statetext::parseLeadingInt (nullptr), 0);
}
