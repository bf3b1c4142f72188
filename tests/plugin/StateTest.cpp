/*
 * Checks how the processor saves its state and takes it back. Unusual and malformed input is built
 * by hand with blockWithText (a leading word, a length, the XML text, a zero byte) and handed to
 * restore; the outcome is read as plain parameter values, as the stored editor size or as the text
 * of a new save. Comparing whole saved blocks byte for byte shows that a restore lost nothing, or
 * that a refused block changed nothing. Each test makes its own processors, so none depends on
 * another.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace
{
// The length is passed apart from the text so that a test can declare a false one. writeInt stores
// little-endian, which puts the first word in memory as the bytes 56 43 32 21.
juce::MemoryBlock blockWithText (const std::string& text, int32_t declaredLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockWithText (const std::string& text)
{
    return blockWithText (text, static_cast<int32_t> (text.size()));
}

// Strips the eight bytes in front and the zero at the end, 9 in all. The block must hold at least
// 9 bytes, or the unsigned subtraction wraps round.
std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

juce::MemoryBlock saved (KivoAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (KivoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Goes through the normalised range as a host would, so on a skewed range the value that arrives
// may differ slightly from `value`.
void setPlain (KivoAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float plain (KivoAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The root is a level of its own, so a depth of 4 nests five deep.
std::string deeplyNested (int depth)
{
    std::string text = "<PARAMS>";
    for (int i = 0; i < depth; ++i)
        text += "<PARAM>";
    for (int i = 0; i < depth; ++i)
        text += "</PARAM>";
    return text + "</PARAMS>";
}
} // namespace

TEST (State, FreshSaveHasTheFramingAndFortyParams)
{
    KivoAudioProcessor processor;
    const auto block = saved (processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // starts-with test.
    EXPECT_EQ (text.rfind (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS)", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ("editorWidth"), std::string::npos);

    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 40);
    EXPECT_EQ (xml->getNumAttributes(), 0);
}

TEST (State, SavesTheClosedEditorsSizeWidthFirst)
{
    KivoAudioProcessor processor;
    processor.storeEditorSize (900, 560);
    // Searching for the exact text fixes the order of the two attributes as well as their values.
    EXPECT_NE (textOf (saved (processor)).find (R"(<PARAMS editorWidth="900" editorHeight="560">)"), std::string::npos);

    // One dimension of zero is enough to drop both attributes.
    processor.storeEditorSize (900, 0);
    EXPECT_EQ (textOf (saved (processor)).find ("editor"), std::string::npos);
}

TEST (State, RoundTripsEveryValueAndTheEditorSize)
{
    KivoAudioProcessor source;
    setPlain (source, "on1", 1.0f);
    setPlain (source, "full3", 1.0f);
    setPlain (source, "lo2", 2345.0f);
    setPlain (source, "atk0", 0.37f);
    setPlain (source, "q3", 17.5f);
    source.storeEditorSize (1300, 775);
    const auto first = saved (source);

    KivoAudioProcessor target;
    restore (target, first);
    // hi1 and depth2 were never set, so they check that untouched defaults survive too.
    for (const auto* id : { "on1", "full3", "lo2", "atk0", "q3", "hi1", "depth2" })
        EXPECT_FLOAT_EQ (plain (target, id), plain (source, id)) << id;
    EXPECT_EQ (target.getStoredEditorSize().width, 1300);
    EXPECT_EQ (target.getStoredEditorSize().height, 775);
    // Equal bytes also cover the parameters the loop does not name, and show that restoring and
    // saving again adds no drift.
    EXPECT_EQ (saved (target), first);
}

// A value may move a little when it is first restored, but the save that follows must be a fixed
// point: loading it and saving again has to give the same bytes. Otherwise a session would drift
// each time it is opened and saved.
TEST (State, SkewedValuesSettleOnTheFirstRestore)
{
    // Values read from text and values a host set through the normalised range; on the
    // skewed ranges some of both move a little in a normalised round trip.
    juce::Random random (7);
    for (int round = 0; round < 40; ++round)
    {
        KivoAudioProcessor host;
        std::string text = "<PARAMS>";
        for (auto* parameter : host.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged->getNormalisableRange();
            const bool fromText = random.nextBool();
            // Text values are spread evenly over the plain range, host values over the normalised
            // one, so the two reach different parts of a skewed range.
            const float value = fromText ? range.start + (range.end - range.start) * random.nextFloat()
                                         : ranged->convertFrom0to1 (random.nextFloat());
            text += "<PARAM id=\"" + ranged->getParameterID().toStdString() + "\" value=\"" +
                    juce::String (value, 9).toStdString() + "\"/>";
        }
        text += "</PARAMS>";

        restore (host, blockWithText (text));
        const auto first = saved (host);
        KivoAudioProcessor reloaded;
        restore (reloaded, first);
        // The message carries the generated text, which is enough to replay a failing round.
        ASSERT_EQ (saved (reloaded), first) << text;
    }

    KivoAudioProcessor processor;
    restore (processor, blockWithText (R"(<PARAMS><PARAM id="hi1" value="450"/></PARAMS>)"));
    // The allowance is 450 * 4e-6 = 0.0018, room for rounding in the normalised trip and little
    // else.
    EXPECT_NEAR (plain (processor, "hi1"), 450.0f, 450.0f * 4e-6f);
}

TEST (State, ARepeatedAttributeCountsOnlyOnce)
{
    KivoAudioProcessor processor;
    restore (processor, blockWithText (R"(<PARAMS editorWidth="1000" editorHeight="600" editorWidth="0">)"
                                       R"(<PARAM id="auto0" value="1" value="0"/><PARAM id="q0" id="q1" value="9"/>)"
                                       R"(</PARAMS>)"));
    // The first occurrence wins each time: 1 over 0 for auto0, the id q0 over q1, and a width of
    // 1000 over 0.
    EXPECT_EQ (plain (processor, "auto0"), 1.0f);
    EXPECT_FLOAT_EQ (plain (processor, "q0"), 9.0f);
    // The element's second id is ignored, so q1 still has its default of 5.
    EXPECT_FLOAT_EQ (plain (processor, "q1"), 5.0f);
    EXPECT_EQ (processor.getStoredEditorSize().width, 1000);

    const auto first = saved (processor);
    const auto text = textOf (first);
    // The first and last positions agree only if the attribute occurs once; it cannot be absent
    // here, since a size is stored.
    EXPECT_EQ (text.find ("editorWidth"), text.rfind ("editorWidth")) << text;
    restore (processor, first);
    EXPECT_EQ (saved (processor), first);

    // A stale second size must not come back once no size is stored.
    processor.storeEditorSize (0, 0);
    EXPECT_EQ (textOf (saved (processor)).find ("editor"), std::string::npos);
}

TEST (State, AcceptsTheRootTagInAnyCaseAndIgnoresOtherRoots)
{
    KivoAudioProcessor processor;
    restore (processor,
             blockWithText (R"(<params editorWidth="700" editorHeight="420"><PARAM id="on2" value="1.0"/></params>)"));
    EXPECT_EQ (plain (processor, "on2"), 1.0f);
    EXPECT_EQ (processor.getStoredEditorSize().width, 700);
    // The first '>' closes the XML declaration and one space follows, so the root starts two
    // characters later. It is written in capitals although it was read as `params`.
    EXPECT_EQ (textOf (saved (processor)).find ("<PARAMS"), textOf (saved (processor)).find ('>') + 2);

    restore (processor,
             blockWithText (R"(<STATE editorWidth="800" editorHeight="480"><PARAM id="on2" value="0.0"/></STATE>)"));
    // Both values are still those of the first block: a root of another name must touch neither
    // the parameters nor the size.
    EXPECT_EQ (plain (processor, "on2"), 1.0f);
    EXPECT_EQ (processor.getStoredEditorSize().width, 700);
}

TEST (State, EditorDimensionsReadLikeAtoiAndAreNeverSavedStale)
{
    struct Case
    {
        const char* attributes;
        int width, height;
    };
    // Leading spaces and a sign are accepted, reading stops at the first character that does not
    // fit (640px gives 640), and text without digits gives 0. A number too large for an int
    // becomes INT32_MAX. Attribute names are case-sensitive, unlike the root tag, so EDITORWIDTH
    // counts as absent.
    const Case cases[] {
        { "", 0, 0 },
        { R"(editorWidth="640px" editorHeight=" 480")", 640, 480 },
        { R"(editorWidth="abc" editorHeight="560")", 0, 560 },
        { R"(editorWidth="+1000" editorHeight="-3")", 1000, -3 },
        { R"(editorWidth="99999999999999999999" editorHeight="600")", INT32_MAX, 600 },
        { R"(EDITORWIDTH="900" editorHeight="600")", 0, 600 },
    };
    for (const auto& c : cases)
    {
        KivoAudioProcessor processor;
        // No case expects a 1, so this shows that an absent attribute replaces the old dimension
        // with 0 instead of leaving it.
        processor.storeEditorSize (1, 1);
        restore (processor,
                 blockWithText (std::string ("<PARAMS ") + c.attributes + R"(><PARAM id="q0" value="3.0"/></PARAMS>)"));
        EXPECT_EQ (processor.getStoredEditorSize().width, c.width) << c.attributes;
        EXPECT_EQ (processor.getStoredEditorSize().height, c.height) << c.attributes;
        EXPECT_FLOAT_EQ (plain (processor, "q0"), 3.0f);

        const auto text = textOf (saved (processor));
        // A size is held in memory as it was read, even 1000 by -3, but saved only when both
        // dimensions are positive.
        const bool sizeStored = c.width > 0 && c.height > 0;
        EXPECT_EQ (text.find ("editorWidth") != std::string::npos, sizeStored) << c.attributes;
        EXPECT_EQ (text.find ("editorHeight") != std::string::npos, sizeStored) << c.attributes;
    }
}

TEST (State, NonFiniteValuesTakeTheParametersDefault)
{
    KivoAudioProcessor processor;
    // These start away from their defaults, so that a reset can be told from a value left alone:
    // q1 has to go from 9 to 5, not stay at 9.
    setPlain (processor, "q1", 9.0f);
    setPlain (processor, "lo1", 500.0f);
    setPlain (processor, "depth1", 3.0f);
    setPlain (processor, "rel1", 200.0f);
    // -1e999 is beyond the range of a double and counts as minus infinity. The finite value of
    // atk1 must be applied even though its neighbours are refused.
    restore (processor, blockWithText (R"(<PARAMS><PARAM id="q1" value="nan"/><PARAM id="lo1" value="inf"/>)"
                                       R"(<PARAM id="depth1" value="-1e999"/><PARAM id="atk1" value="7.5"/>)"
                                       R"(<OTHER id="rel1" value="nan"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plain (processor, "q1"), 5.0f);
    EXPECT_FLOAT_EQ (plain (processor, "lo1"), 300.0f);
    EXPECT_FLOAT_EQ (plain (processor, "depth1"), 6.0f);
    EXPECT_FLOAT_EQ (plain (processor, "atk1"), 7.5f);
    EXPECT_NEAR (plain (processor, "rel1"), 80.0f, 0.001f); // an element of another name binds too
    const auto text = textOf (saved (processor));
    EXPECT_EQ (text.find ("nan"), std::string::npos) << text;
    EXPECT_EQ (text.find ("inf"), std::string::npos) << text;
}

TEST (State, ReadsOnlyTheBytesPresentWhenTheLengthFieldOverstates)
{
    KivoAudioProcessor processor;
    // Declares a million bytes while the text has fewer than fifty, so reading has to stop at the
    // real end of the block.
    restore (processor, blockWithText (R"(<PARAMS><PARAM id="on3" value="1.0"/></PARAMS>)", 1000000));
    EXPECT_EQ (plain (processor, "on3"), 1.0f);

    // Text ends at the first zero byte.
    auto block = blockWithText (R"(<PARAMS><PARAM id="on0" value="1.0"/></PARAMS>)");
    block.append ("<junk", 5);
    restore (processor, block);
    EXPECT_EQ (plain (processor, "on0"), 1.0f);
}

TEST (State, RejectedBlocksChangeNothing)
{
    const std::string valid = R"(<PARAMS editorWidth="1000" editorHeight="600"><PARAM id="on0" value="1.0"/></PARAMS>)";

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    // Holds the two leading words and no text at all.
    cases.emplace_back ("eight bytes", juce::MemoryBlock (blockWithText (valid).getData(), 8));
    auto wrongMagic = blockWithText (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;
    cases.emplace_back ("wrong magic", wrongMagic);
    // The text is valid here and in the next case, so the declared length alone must cause the
    // refusal.
    cases.emplace_back ("length 0", blockWithText (valid, 0));
    cases.emplace_back ("negative length", blockWithText (valid, -5));
    cases.emplace_back ("empty text", blockWithText ("", 10));
    cases.emplace_back ("not XML", blockWithText ("hello there"));
    cases.emplace_back ("other root", blockWithText (R"(<STATE><PARAM id="on0" value="1.0"/></STATE>)"));
    // The entity refers to itself, so expanding it would never end.
    cases.emplace_back ("entity bomb", blockWithText (R"(<!DOCTYPE PARAMS [<!ENTITY a "x&a;">]><PARAMS x="&a;"/>)"));
    // A document type is refused even with no entity and a usable root, and the size in that root
    // must not be stored.
    cases.emplace_back ("doctype",
                        blockWithText (R"(<!DOCTYPE PARAMS><PARAMS editorWidth="1000" editorHeight="600"/>)"));
    // A saved state has two levels, the root and its PARAM children. These cases go far beyond
    // that and only slightly beyond it.
    cases.emplace_back ("3000 levels", blockWithText (deeplyNested (3000)));
    cases.emplace_back ("5 levels", blockWithText (deeplyNested (4)));
    // 64 KiB is 65536 bytes, which the 70000 letters exceed in an otherwise well-formed document.
    cases.emplace_back ("over 64 KiB", blockWithText (R"(<PARAMS x=")" + std::string (70000, 'a') + R"("/>)"));
    // 0xf0 opens a four-byte sequence, of which two bytes are present. In the next case 0xc3 needs
    // a second byte but meets the closing quote.
    cases.emplace_back ("cut-short UTF-8",
                        blockWithText ("<PARAMS><PARAM id=\"on0\" value=\"1.0\"/></PARAMS>\xf0\x9f"));
    cases.emplace_back ("invalid UTF-8 in a value",
                        blockWithText ("<PARAMS><PARAM id=\"on0\" value=\"\xc3\"/></PARAMS>"));

    for (const auto& [what, block] : cases)
    {
        KivoAudioProcessor processor;
        // Differs from the 1000 by 600 that some cases carry, so a block applied in part before
        // its refusal would show.
        processor.storeEditorSize (936, 558);
        const auto before = saved (processor);
        restore (processor, block);
        EXPECT_EQ (saved (processor), before) << what;
        EXPECT_EQ (plain (processor, "on0"), 0.0f) << what;
        EXPECT_EQ (processor.getStoredEditorSize().width, 936) << what;
    }

    KivoAudioProcessor processor;
    // A null pointer with a positive size, then a real pointer with a negative size: both calls
    // must leave the parameters as they were.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (valid.data(), -1);
    EXPECT_EQ (plain (processor, "on0"), 0.0f);
}
