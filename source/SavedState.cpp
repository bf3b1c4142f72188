#include "SavedState.h"

#include "core/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace kivo
{
namespace
{
constexpr uint32_t stateMagic = 0x21324356;
constexpr const char* editorWidthAttribute = "editorWidth";
constexpr const char* editorHeightAttribute = "editorHeight";

// The XML of a saved state block, or null when the block is not one of ours or its
// text could harm the parser. Reads only the bytes actually present.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declaredLength = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return {};

    const auto available = std::min (static_cast<size_t> (declaredLength), static_cast<size_t> (sizeInBytes) - 8);
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const auto textLength = strnlen (text, available);

    if (textLength == 0 || ! statetext::isAcceptable (text, textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textLength)));
}

// XML allows no attribute twice, but the parser keeps both copies. The tree would then
// read the first and save the last, so only the first, the one read, is kept. Lookups by
// name are linear, so the rebuild runs only when a name does repeat.
void keepFirstOfRepeatedProperties (juce::ValueTree tree)
{
    std::set<juce::String> names;
    std::vector<juce::Identifier> order;
    const int count = tree.getNumProperties();
    for (int i = 0; i < count; ++i)
        if (const auto name = tree.getPropertyName (i); names.insert (name.toString()).second)
            order.push_back (name);

    if (static_cast<int> (order.size()) != count)
    {
        std::vector<juce::var> values;
        for (const auto& name : order)
            values.push_back (tree.getProperty (name));
        tree.removeAllProperties (nullptr);
        for (size_t i = 0; i < order.size(); ++i)
            tree.setProperty (order[i], values[i], nullptr);
    }

    for (auto child : tree)
        keepFirstOfRepeatedProperties (child);
}

// The value a parameter settles on when restored from `plain`. A restore converts to the
// normalised value and back, and on a skewed range that cycle moves about one value in
// twenty by an ULP or two, again on every save and reload. Our ranges reach a value that
// the cycle keeps within ten steps; the cap only guards against a range that never does.
float settledPlainValue (const juce::RangedAudioParameter& parameter, float plain)
{
    for (int step = 0; step < 32; ++step)
    {
        const float next = parameter.convertFrom0to1 (parameter.convertTo0to1 (plain));
        if (next == plain)
            break;
        plain = next;
    }
    return plain;
}
} // namespace

void writeSavedState (juce::AudioProcessorValueTreeState& parameters, EditorSize editorSize,
                      juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const auto xml = state.createXml();
    if (xml == nullptr)
        return;

    if (editorSize.width > 0 && editorSize.height > 0)
    {
        xml->setAttribute (editorWidthAttribute, editorSize.width);
        xml->setAttribute (editorHeightAttribute, editorSize.height);
    }
    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::optional<RestoredState> readSavedState (const void* data, int sizeInBytes,
                                             juce::AudioProcessorValueTreeState& parameters)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (savedStateType))
        return {};

    const EditorSize size { statetext::parseLeadingInt (xml->getStringAttribute (editorWidthAttribute).toRawUTF8()),
                            statetext::parseLeadingInt (xml->getStringAttribute (editorHeightAttribute).toRawUTF8()) };

    xml->setTagName (savedStateType);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return {};

    keepFirstOfRepeatedProperties (tree);

    // The size lives beside the tree, not in it: left in, it would be saved again later
    // even after an editor had stored no size.
    tree.removeProperty (editorWidthAttribute, nullptr);
    tree.removeProperty (editorHeightAttribute, nullptr);

    // Each value as the parameter will hold it, written the way the tree writes numbers, so
    // that the next save gives back what it reads (a damaged text like value="1.0x" would
    // otherwise be saved once as it came and then as a number, and a skewed value would
    // creep). A NaN or infinite value survives range snapping and would silence a slot for
    // good: it takes the default. The tree binds a parameter to any child with its id,
    // whatever the element's name, so every such child is read the same way.
    for (auto child : tree)
    {
        auto* target = parameters.getParameter (child.getProperty ("id").toString());
        if (target == nullptr || ! child.hasProperty ("value"))
            continue;
        const float read = child.getProperty ("value").toString().getFloatValue();
        const float plain = std::isfinite (read) ? read : target->convertFrom0to1 (target->getDefaultValue());
        child.setProperty ("value", settledPlainValue (*target, plain), nullptr);
    }
    return RestoredState { tree, size };
}
} // namespace kivo
