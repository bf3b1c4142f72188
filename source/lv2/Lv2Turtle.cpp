// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2Turtle.h"

#include "Lv2PortIndices.h"
#include "Lv2PortValue.h"
#include "Lv2Uris.h"

#include <charconv>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace kivo::lv2
{
namespace
{
// A control value as a Turtle decimal, the shortest that reads back as the same float: 80.0,
// not 80. Hosts read port values as decimals; Qtractor applies none written as integers.
juce::String decimalLiteral (float value)
{
    // The plain overload of to_chars picks the shorter of fixed and exponent form. A float needs
    // about 15 characters at most, such as -1.17549435e-38, so 32 leave room and the error code is
    // not looked at. Nothing ends the text with a zero, which is why the length is passed on
    // below.
    char text[32] {};
    const auto end = std::to_chars (std::begin (text), std::end (text), value).ptr;
    const juce::String written (text, static_cast<size_t> (end - text));
    // A point or an exponent already marks the number as not an integer, and the 'n' catches inf
    // and nan, which must not get a suffix. So 80 becomes 80.0 and 20000 becomes 20000.0, while
    // 0.5 stays as it is, and so does 100000, which to_chars writes as 1e+05.
    return written.containsAnyOf (".en") ? written : written + ".0";
}

// Letters, digits and '_': any other character becomes '_'.
juce::String withSymbolCharacters (const juce::String& text)
{
    // Plain ASCII only, so an accented letter is replaced too. The text keeps its length: "Gain
    // (dB)" gives "Gain__dB_". Different texts can give the same result, as "a b" and "a-b" do, so
    // callers that need unique symbols must see to that themselves.
    const juce::String allowed ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789");
    juce::String symbol;
    for (const auto character : text)
        symbol << juce::String::charToString (allowed.containsChar (character) ? character : (juce::juce_wchar)'_');
    return symbol;
}

// The index counts from 0 and the URI from 1: program 0 is "preset1". Only presets made from
// programs use this form; those of the client extensions have "preset-" and their symbol.
juce::String getPresetUri (int index)
{
    return JucePlugin_LV2URI + juce::String (uriSeparator) + "preset" + juce::String (index + 1);
}

// Turns a parameter's label into the name of a unit in the LV2 units vocabulary. Spaces around the
// label are ignored but case counts, so " Hz" gives "hz" and "HZ" gives nothing. An empty result
// means that no unit is to be written.
juce::String getUnitForLabel (const juce::String& label)
{
    static const std::map<juce::String, juce::String> units { { "dB", "db" }, { "Hz", "hz" }, { "kHz", "khz" },
                                                              { "ms", "ms" }, { "s", "s" },   { "%", "pc" } };
    const auto it = units.find (label.trim());
    return it != units.end() ? it->second : juce::String();
}

// The file lies next to the library, since the Turtle files refer to the binary and to each other
// by bare file names. Opening can fail: callers must pass the stream to prepareStream before they
// write.
juce::FileOutputStream openStream (const juce::File& libraryPath, juce::StringRef name)
{
    return juce::FileOutputStream { libraryPath.getSiblingFile (name + ".ttl") };
}

juce::Result prepareStream (juce::FileOutputStream& stream)
{
    if (const auto result = stream.getStatus(); ! result)
        return result;

    // A FileOutputStream on an existing file starts at its end. truncate() cuts at the current
    // position, so the rewind has to come first; without the two, a second run would add its text
    // after the old one.
    stream.setPosition (0);
    stream.truncate();
    return juce::Result::ok();
}

// Lists the group itself, then each subgroup followed at once by its own subgroups: a root with A
// (holding A1) and B gives root, A, A1, B. getGroupsAndSymbols hands out symbols in this order, so
// the order decides which of two clashing groups keeps the plain symbol.
std::vector<const juce::AudioProcessorParameterGroup*>
findAllSubgroupsDepthFirst (const juce::AudioProcessorParameterGroup& group,
                            std::vector<const juce::AudioProcessorParameterGroup*> foundSoFar = {})
{
    foundSoFar.push_back (&group);

    for (auto* node : group)
    {
        // Parameter nodes have no group and are passed over. The one list is moved into the call
        // and back out, so it grows without being copied at each level.
        if (auto* subgroup = node->getGroup())
            foundSoFar = findAllSubgroupsDepthFirst (*subgroup, std::move (foundSoFar));
    }

    return foundSoFar;
}

using GroupSymbolMap = std::map<const juce::AudioProcessorParameterGroup*, juce::String>;

// Climbs from the group to the root and puts each ID in front of what it has so far. For b inside
// a, with the separator "|", the symbol goes from "" to "b" to "a|b". The root has no parent, so
// its ID is never added, and the root itself gives an empty string.
juce::String getFlattenedGroupSymbol (const juce::AudioProcessorParameterGroup& group, juce::String symbol = "")
{
    if (auto* parent = group.getParent())
        return getFlattenedGroupSymbol (*parent,
                                        group.getID() + (symbol.isEmpty() ? "" : group.getSeparator() + symbol));

    return symbol;
}

juce::String getSymbolForGroup (const juce::AudioProcessorParameterGroup& group)
{
    // The separator goes through the same character mapping as the IDs, so "a|b" ends as
    // "paramgroup_a_b". An empty base is kept empty, without the prefix: that is how the later
    // writers recognise the root.
    const auto base = getFlattenedGroupSymbol (group);
    return base.isEmpty() ? juce::String() : "paramgroup_" + withSymbolCharacters (base);
}

// Gives each group a symbol that no other group has. The result is keyed by pointer, so going
// through it follows addresses and not the tree; code that needs the order of the tree must use
// the list passed in.
GroupSymbolMap getGroupsAndSymbols (const std::vector<const juce::AudioProcessorParameterGroup*>& groups)
{
    std::set<juce::String> symbols;
    GroupSymbolMap result;

    for (const auto& group : groups)
    {
        const auto symbol = [&]
        {
            const auto idealSymbol = getSymbolForGroup (*group);

            if (symbols.find (idealSymbol) == symbols.cend())
                return idealSymbol;

            // The first group with a symbol keeps it plain and the next ones count from 2: IDs "a
            // b" and "a-b" give paramgroup_a_b and paramgroup_a_b_2. The suffixed name is looked
            // up as well, because another group may have it as its own ID.
            for (auto i = 2; i < std::numeric_limits<int>::max(); ++i)
            {
                const auto toTest = idealSymbol + "_" + juce::String (i);

                if (symbols.find (toTest) == symbols.cend())
                    return toTest;
            }

            jassertfalse;
            return juce::String();
        }();

        // This must happen before the next group is looked at, as the search above sees only the
        // symbols entered here.
        symbols.insert (symbol);
        result.emplace (group, symbol);
    }

    return result;
}

// Calls fn with each parameter and the symbol of the group that directly holds it. Nodes that are
// subgroups are skipped, since a subgroup has its own entry in the map; the map must therefore
// cover the whole tree. Parameters at the top level come with an empty symbol. The order of the
// calls follows the map's pointers and means nothing.
template <typename Fn>
void visitAllParameters (const GroupSymbolMap& groups, Fn&& fn)
{
    for (const auto& group : groups)
        for (const auto* node : *group.first)
            if (auto* param = node->getParameter())
                fn (group.second, *param);
}
// The parts of dsp.ttl, in their order there.
void writeDspPrefixes (juce::OutputStream& os)
{
    // Prefixes have to stand before their first use, so this part comes first. "plug:" expands to
    // the plug-in's URI and the separator; the parameter and bus groups are named through it, and
    // the ports refer to them in the same way.
    os << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
          "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
          "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
          "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
          "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
          "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
          "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
          "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
          "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
          "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
          "@prefix plug:  <" JucePlugin_LV2URI
       << uriSeparator
       << "> .\n"
          "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
          "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
          "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
          "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
          "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
          "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
          "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
          "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
          "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
          "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
          "\n";
}

void writeStateKeys (juce::OutputStream& os)
{
    // The keys of saved states and presets, declared like any other property.
    os << "<" << programUri()
       << ">\n"
          "\ta rdf:Property ;\n"
          "\trdfs:label \"Program\" ;\n"
          "\trdfs:range xsd:int .\n\n"
          "<"
       << stateUri()
       << ">\n"
          "\ta rdf:Property ;\n"
          "\trdfs:label \"State\" ;\n"
          "\trdfs:range atom:String .\n\n";
}

void writeParameterGroups (juce::OutputStream& os, const GroupSymbolMap& groupsAndSymbols)
{
    for (const auto& groupInfo : groupsAndSymbols)
    {
        // The root group has an empty symbol and would be declared as a bare "plug:". Its
        // parameters get no pg:group line either, so nothing refers to it.
        if (groupInfo.second.isEmpty())
            continue;

        os << "plug:" << groupInfo.second
           << "\n"
              "\ta pg:Group ;\n";

        if (auto* parent = groupInfo.first->getParent())
        {
            // A parent without a parent is the root, which is not declared, so a top-level group
            // gets no pg:subGroupOf. For A1 inside A inside the root, only A1 gets the line, and
            // it names A.
            if (parent->getParent() != nullptr)
            {
                const auto it = groupsAndSymbols.find (parent);

                if (it != groupsAndSymbols.cend())
                    os << "\tpg:subGroupOf plug:" << it->second << " ;\n";
            }
        }

        os << "\tlv2:symbol \"" << groupInfo.second
           << "\" ;\n"
              "\tlv2:name \""
           << groupInfo.first->getName() << "\" .\n\n";
    }
}

// The bus groups, the audio ports' pg:group and the plug-in's main input and output all build
// their names from this prefix and a bus number from 1. They have to agree, or a port would point
// to a group that is not declared.
const char* busGroupSymbol (bool isInput) { return isInput ? "input_group_" : "output_group_"; }

void writeBusGroups (juce::OutputStream& os, juce::AudioProcessor& proc)
{
    for (const auto isInput : { true, false })
    {
        const auto baseBusName = busGroupSymbol (isInput);
        const auto groupKind = isInput ? "InputGroup" : "OutputGroup";
        const auto busCount = proc.getBusCount (isInput);

        for (auto i = 0; i < busCount; ++i)
        {
            if (const auto* bus = proc.getBus (isInput, i))
            {
                os << "plug:" << baseBusName << (i + 1)
                   << "\n"
                      "\ta pg:"
                   << groupKind
                   << " ;\n"
                      "\tlv2:name \""
                   << bus->getName()
                   << "\" ;\n"
                      "\tlv2:symbol \""
                   << baseBusName << (i + 1) << "\" .\n\n";
            }
        }
    }
}

// Opens the statement about the plug-in and leaves it open: every line ends with ';' so that
// writeDspTtl can go on with the ports under the same subject.
void writePluginDescription (juce::OutputStream& os, juce::AudioProcessor& proc)
{
    os << "<" JucePlugin_LV2URI ">\n";

    if (proc.hasEditor())
        os << "\tui:ui <" << uiUri() << "> ;\n";

    const auto versionParts = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", "");

    // Counts from the end, so the last part is the micro version: "1.4.2" gives minor 4 and micro
    // 2. StringArray returns an empty string for an index out of range, so "3" gives minor 0 and
    // micro 3. The major part is not written as a number, only within doap:revision.
    const auto getVersionOrZero = [&] (int indexFromBack)
    {
        const auto str = versionParts[versionParts.size() - indexFromBack];
        return str.isEmpty() ? 0 : str.getIntValue();
    };

    const auto minorVersion = getVersionOrZero (2);
    const auto microVersion = getVersionOrZero (1);

    os << "\ta "
#if JucePlugin_IsSynth
          "lv2:InstrumentPlugin"
#elif defined(JucePlugin_LV2Class)
          "lv2:Plugin , " JucePlugin_LV2Class
#else
          "lv2:Plugin"
#endif
          " , doap:Project ;\n"
          "\tdoap:name \"" JucePlugin_Name "\" ;\n"
          "\tdoap:description \"" JucePlugin_Desc "\" ;\n"
          "\tlv2:minorVersion "
       << minorVersion
       << " ;\n"
          "\tlv2:microVersion "
       << microVersion
       << " ;\n"
          "\tdoap:maintainer [\n"
          "\t\ta foaf:Person ;\n"
          "\t\tfoaf:name \"" JucePlugin_Manufacturer "\" ;\n"
          "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n";

    // An empty mailbox would name this document itself.
    if (juce::StringRef (JucePlugin_ManufacturerEmail).isNotEmpty())
        os << "\t\tfoaf:mbox <mailto:" JucePlugin_ManufacturerEmail "> ;\n";

    os << "\t] ;\n"
          "\tdoap:release [\n"
          "\t\ta doap:Version ;\n"
          "\t\tdoap:revision \"" JucePlugin_VersionString "\" ;\n"
          "\t] ;\n"
          "\tlv2:optionalFeature\n"
          "\t\tlv2:hardRTCapable ,\n"
          "\t\turid:map ,\n"
          "\t\topts:options ,\n"
          "\t\tbufs:boundedBlockLength ;\n"
          "\tlv2:extensionData\n"
          "\t\tstate:interface ;\n";

    // The first bus in each direction is the main one. Without any bus the line is left out,
    // because writeBusGroups has then declared no group 1.
    for (const auto isInput : { true, false })
    {
        const auto kind = isInput ? "mainInput" : "mainOutput";

        if (proc.getBusCount (isInput) > 0)
            os << "\tpg:" << kind << " plug:" << busGroupSymbol (isInput) << "1 ;\n";
    }
}

void writeAudioPorts (juce::OutputStream& os, juce::AudioProcessor& proc, const PortIndices& indices)
{
    // The shared table leads from designation to channel type; the ports need the way back.
    // emplace keeps the first entry if several designations share a type.
    const auto designationMap = [&]
    {
        std::map<juce::AudioChannelSet::ChannelType, juce::String> result;

        for (const auto& pair : juce::lv2_shared::channelDesignationMap)
            result.emplace (pair.second, pair.first);

        return result;
    }();

    for (const auto isInput : { true, false })
    {
        const auto baseBusName = busGroupSymbol (isInput);
        const auto portKind = isInput ? "InputPort" : "OutputPort";
        const auto portName = isInput ? "Audio In " : "Audio Out ";
        const auto portSymbol = isInput ? "audio_in_" : "audio_out_";
        const auto busCount = proc.getBusCount (isInput);

        // Runs on across all buses of one direction and starts again for the other. With input
        // buses of 2 and 1 channels, the third channel is audio_in_3 at index 2, and the first
        // output is audio_out_1 at index 3. Symbols count from 1, indices from 0.
        auto channelCounter = 0;

        for (auto busIndex = 0; busIndex < busCount; ++busIndex)
        {
            if (const auto* bus = proc.getBus (isInput, busIndex))
            {
                const auto channelCount = bus->getNumberOfChannels();
                // A bus that is off by default may be left unconnected by the host, so its ports
                // say so.
                const auto optionalBus = ! bus->isEnabledByDefault();

                for (auto channelIndex = 0; channelIndex < channelCount; ++channelIndex, ++channelCounter)
                {
                    const auto portIndex =
                        isInput ? indices.forAudioInput (channelCounter) : indices.forAudioOutput (channelCounter);

                    os << "\t\ta lv2:" << portKind
                       << " , lv2:AudioPort ;\n"
                          "\t\tlv2:index "
                       << portIndex
                       << " ;\n"
                          "\t\tlv2:symbol \""
                       << portSymbol << (channelCounter + 1)
                       << "\" ;\n"
                          "\t\tlv2:name \""
                       << portName << (channelCounter + 1)
                       << "\" ;\n"
                          "\t\tpg:group plug:"
                       << baseBusName << (busIndex + 1) << " ;\n";

                    if (optionalBus)
                        os << "\t\tlv2:portProperty lv2:connectionOptional ;\n";

                    const auto designation = bus->getCurrentLayout().getTypeOfChannel (channelIndex);
                    const auto it = designationMap.find (designation);

                    // Channel types without an LV2 designation, such as discrete channels, simply
                    // go without the line.
                    if (it != designationMap.end())
                        os << "\t\tlv2:designation <" << it->second << "> ;\n";

                    // Closes this port and opens the next. That is right even after the last audio
                    // port, because the atom ports always follow. With no audio channels nothing
                    // is written here, and the first atom port fills the bracket that writeDspTtl
                    // opened.
                    os << "\t] , [\n";
                }
            }
        }
    }
}

void writeAtomAndFixedPorts (juce::OutputStream& os, juce::AudioProcessor& proc, const PortIndices& indices)
{
    // In the event that the plugin decides to send all of its parameters in one go,
    // we should ensure that the output buffer is large enough to accommodate, with some
    // extra room for the sequence header, MIDI messages etc..
    const auto patchSetSizeBytes = 72;
    const auto additionalSize = 8192;
    // Grows with the number of parameters: 10 of them give 10 * 72 + 8192 = 8912 bytes. Input and
    // output ask for the same size.
    const auto atomPortMinSize = proc.getParameters().size() * patchSetSizeBytes + additionalSize;

    os << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
          "\t\trsz:minimumSize "
       << atomPortMinSize
       << " ;\n"
          "\t\tatom:bufferType atom:Sequence ;\n"
          "\t\tatom:supports\n";

#if ! JucePlugin_IsSynth
    // For a synth the condition is compiled out, so the MIDI line is written unconditionally. It
    // can end with a comma because patch:Message always follows it.
    if (proc.acceptsMidi() || proc.isMidiEffect())
#endif
        os << "\t\t\tmidi:MidiEvent ,\n";

    os << "\t\t\tpatch:Message ,\n"
          "\t\t\ttime:Position ;\n"
          "\t\tlv2:designation lv2:control ;\n"
          "\t\tlv2:portProperty lv2:connectionOptional ;\n"
          "\t\tlv2:index "
       << indices.forKind (PortKind::seqInput)
       << " ;\n"
          "\t\tlv2:symbol \"in\" ;\n"
          "\t\tlv2:name \"In\" ;\n"
          "\t] , [\n"
          "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
          "\t\trsz:minimumSize "
       << atomPortMinSize
       << " ;\n"
          "\t\tatom:bufferType atom:Sequence ;\n"
          "\t\tatom:supports\n";

    if (proc.producesMidi() || proc.isMidiEffect())
        os << "\t\t\tmidi:MidiEvent ,\n";

    // Writes the rest of the output sequence port, then the latency, free-wheeling and enabled
    // ports. Their order in the text is free, since each states its index, but the index must come
    // from forKind. Enabled defaults to 1 and free-wheeling to 0, which is normal running. The
    // last port is left open: whatever is written next has to close it.
    os << "\t\t\tpatch:Message ;\n"
          "\t\tlv2:designation lv2:control ;\n"
          "\t\tlv2:portProperty lv2:connectionOptional ;\n"
          "\t\tlv2:index "
       << indices.forKind (PortKind::seqOutput)
       << " ;\n"
          "\t\tlv2:symbol \"out\" ;\n"
          "\t\tlv2:name \"Out\" ;\n"
          "\t] , [\n"
          "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:latency ;\n"
          "\t\tlv2:symbol \"latency\" ;\n"
          "\t\tlv2:name \"Latency\" ;\n"
          "\t\tlv2:index "
       << indices.forKind (PortKind::latencyOutput)
       << " ;\n"
          "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
          "\t\tunits:unit units:frame ;\n"
          "\t] , [\n"
          "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:freeWheeling ;\n"
          "\t\tlv2:symbol \"freeWheeling\" ;\n"
          "\t\tlv2:name \"Free Wheeling\" ;\n"
          "\t\tlv2:default 0.0 ;\n"
          "\t\tlv2:minimum 0.0 ;\n"
          "\t\tlv2:maximum 1.0 ;\n"
          "\t\tlv2:index "
       << indices.forKind (PortKind::freeWheelingInput)
       << " ;\n"
          "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
          "\t] , [\n"
          "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          "\t\tlv2:designation lv2:enabled ;\n"
          "\t\tlv2:symbol \"enabled\" ;\n"
          "\t\tlv2:name \"Enabled\" ;\n"
          "\t\tlv2:default 1.0 ;\n"
          "\t\tlv2:minimum 0.0 ;\n"
          "\t\tlv2:maximum 1.0 ;\n"
          "\t\tlv2:index "
       << indices.forKind (PortKind::enabledInput)
       << " ;\n"
          "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n";
}

void writeParameterPorts (juce::OutputStream& os, juce::AudioProcessor& proc, const PortIndices& indices,
                          const GroupSymbolMap& groupsAndSymbols)
{
    // Every parameter is an input control port, the parameter's ID its symbol: the one
    // kind of parameter every LV2 host understands.
    const auto parameterGroups = [&]
    {
        // The groups know their parameters, while the loop below goes through the parameters and
        // needs the group of each, so the relation is turned round once here.
        std::map<const juce::AudioProcessorParameter*, juce::String> result;
        visitAllParameters (groupsAndSymbols,
                            [&] (const juce::String& symbol, const juce::AudioProcessorParameter& param)
                            { result.emplace (&param, symbol); });
        return result;
    }();

    for (const auto* param : proc.getParameters())
    {
        // Ranged parameters are described in their own units: the default is stored normalised, so
        // portValueFor converts it, while the range's ends are in those units already. Any other
        // parameter has no known range and keeps its normalised value between 0 and 1.
        const auto [defaultValue, min, max] = [&]
        {
            if (auto* rangedParam = dynamic_cast<const juce::RangedAudioParameter*> (param))
            {
                return std::tuple (portValueFor (*rangedParam, rangedParam->getDefaultValue()),
                                   rangedParam->getNormalisableRange().start, rangedParam->getNormalisableRange().end);
            }

            return std::tuple (param->getDefaultValue(), 0.0f, 1.0f);
        }();

        // Closes the port written before this one, be it the enabled port or the previous
        // parameter, and opens its own. With no parameters nothing is written, and the enabled
        // port stays open for the next writer.
        os << "\t] , [\n"
              "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
              "\t\tlv2:index "
           << indices.forParameter (param->getParameterIndex())
           << " ;\n"
              "\t\tlv2:symbol \""
           << symbolForParameterId (parameterIdOf (*param))
           << "\" ;\n"
              "\t\tlv2:name \""
           << param->getName (1024)
           << "\" ;\n"
              "\t\tlv2:default "
           << decimalLiteral (defaultValue)
           << " ;\n"
              "\t\tlv2:minimum "
           << decimalLiteral (min)
           << " ;\n"
              "\t\tlv2:maximum "
           << decimalLiteral (max) << " ;\n";

        // Integer holds only if the steps lie one apart. A range of 0 to 4 with 5 steps passes, as
        // 4 - 0 + 1 = 5. A range of 0 to 1 with 5 steps gives 2 and fails, because its values in
        // between are not whole numbers.
        if (param->isBoolean())
            os << "\t\tlv2:portProperty lv2:toggled ;\n";
        else if (param->isDiscrete() && param->getNumSteps() == (int)(max - min) + 1)
            os << "\t\tlv2:portProperty lv2:integer ;\n";

        if (const auto unit = getUnitForLabel (param->getLabel()); unit.isNotEmpty())
        {
            os << "\t\tunits:unit units:" << unit << " ;\n";
            // Frequencies and times are heard, and set, on a logarithmic scale.
            if (unit == "hz" || unit == "ms")
                os << "\t\tlv2:portProperty pprop:logarithmic ;\n";
        }

        // A parameter at the top level is found too, but with the empty symbol of the root, hence
        // the second check.
        if (const auto it = parameterGroups.find (param); it != parameterGroups.end() && it->second.isNotEmpty())
            os << "\t\tpg:group plug:" << it->second << " ;\n";
    }
}

void writeOutputControlPorts (juce::OutputStream& os,
                              const std::vector<Lv2ClientExtensions::OutputPort>& outputControls,
                              const PortIndices& indices)
{
    // The position in the list sets the port's index. With 2 inputs, 2 outputs, the 5 fixed ports
    // and 10 parameters, the first meter is port 19. Inserting an entry before others moves their
    // ports.
    for (const auto [index, port] : juce::enumerate (outputControls))
    {
        // Symbol and unit are written as given, without the mapping that parameters get. The
        // symbol must already be a valid LV2 symbol, and the unit a name from the units vocabulary
        // such as "db", not a label such as "dB".
        os << "\t] , [\n"
              "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
              "\t\tlv2:index "
           << indices.forOutputControl ((int)index)
           << " ;\n"
              "\t\tlv2:symbol \""
           << port.symbol
           << "\" ;\n"
              "\t\tlv2:name \""
           << port.name
           << "\" ;\n"
              "\t\tlv2:minimum "
           << decimalLiteral (port.minimum)
           << " ;\n"
              "\t\tlv2:maximum "
           << decimalLiteral (port.maximum) << " ;\n";

        if (port.unit.isNotEmpty())
            os << "\t\tunits:unit units:" << port.unit << " ;\n";
    }
}
} // namespace

juce::String symbolForParameterId (const juce::String& parameterId)
{
    const auto symbol = withSymbolCharacters (parameterId);
    // An LV2 symbol may be neither empty nor start with a digit: "3band" becomes "p_3band" and an
    // empty ID "p_". The ports and the presets both go through this function, so a preset finds
    // its port. Symbols must be unique within a plug-in, so IDs have to differ after the mapping
    // too.
    return symbol.isEmpty() || juce::CharacterFunctions::isDigit (symbol[0]) ? "p_" + symbol : symbol;
}

juce::Result writeManifestTtl (juce::AudioProcessor& proc, const juce::File& libraryPath)
{
    auto os = openStream (libraryPath, "manifest");

    if (const auto result = prepareStream (os); ! result)
        return result;

    // The binary is given as a relative URI, so its file name has to be escaped: "My Plug.so"
    // becomes "My%20Plug.so". The name dsp.ttl must match the one that writeDspTtl opens.
    os << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
          "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
          "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
          "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
          "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
          "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
          "\n"
          "<" JucePlugin_LV2URI ">\n"
          "\ta lv2:Plugin ;\n"
          "\tlv2:binary <"
       << juce::URL::addEscapeChars (libraryPath.getFileName(), false)
       << "> ;\n"
          "\trdfs:seeAlso <dsp.ttl> .\n";

    // The editor lives in the same library as the plug-in, so both entries name the same binary.
    // The UI class depends on the platform this is built for, since it tells the host what kind of
    // native view it gets.
    if (proc.hasEditor())
    {
#if JUCE_MAC
#define JUCE_LV2_UI_KIND "CocoaUI"
#elif JUCE_WINDOWS
#define JUCE_LV2_UI_KIND "WindowsUI"
#elif JUCE_LINUX || JUCE_BSD
#define JUCE_LV2_UI_KIND "X11UI"
#else
#error "LV2 UI is unsupported on this platform"
#endif

        os << "\n"
              "<"
           << uiUri()
           << ">\n"
              "\ta ui:" JUCE_LV2_UI_KIND " ;\n"
              "\tlv2:binary <"
           << juce::URL::addEscapeChars (libraryPath.getFileName(), false)
           << "> ;\n"
              "\trdfs:seeAlso <ui.ttl> .\n"
              "\n";
    }

    // Presets from the client extensions replace the programs altogether: this branch returns
    // before the loop over the programs. An empty list counts as having none.
    if (auto* extensions = extensionsOf (proc); extensions != nullptr && ! extensions->getLV2Presets().empty())
    {
        for (const auto& preset : extensions->getLV2Presets())
        {
            os << "<" JucePlugin_LV2URI << uriSeparator << "preset-" << preset.symbol
               << ">\n"
                  "\ta pset:Preset ;\n"
                  "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                  "\trdfs:label \""
               << preset.label
               << "\" ;\n"
                  "\tlv2:port";

            // The first value follows "lv2:port" directly, and each later one needs a comma before
            // it. A preset must hold at least one value, because "lv2:port" cannot stand without
            // an object.
            bool isFirst = true;

            for (const auto& [parameterId, value] : preset.parameterValues)
            {
                // The value is written without conversion, so it has to be in the port's units and
                // not normalised.
                os << (isFirst ? " [\n" : " , [\n") << "\t\tlv2:symbol \"" << symbolForParameterId (parameterId)
                   << "\" ;\n"
                      "\t\tpset:value "
                   << decimalLiteral (value)
                   << " ;\n"
                      "\t]";
                isFirst = false;
            }

            os << " .\n\n";
        }

        return juce::Result::ok();
    }

    // A program preset holds no port values, only the program's number as saved state. That number
    // counts from 0 while the URI counts from 1: "preset1" carries 0.
    for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
    {
        os << "<" << getPresetUri (i)
           << ">\n"
              "\ta pset:Preset ;\n"
              "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
              "\trdfs:label \""
           << proc.getProgramName (i)
           << "\" ;\n"
              "\tstate:state [ <"
           << programUri() << "> \"" << i
           << "\"^^xsd:int ; ] .\n"
              "\n";
    }

    return juce::Result::ok();
}

juce::Result writeDspTtl (juce::AudioProcessor& proc, const juce::File& libraryPath)
{
    auto os = openStream (libraryPath, "dsp");
    if (const auto result = prepareStream (os); ! result)
        return result;

    const auto groupsAndSymbols = getGroupsAndSymbols (findAllSubgroupsDepthFirst (proc.getParameterTree()));
    const auto outputControls = outputPortsOf (proc);
    // The fields are filled in the order of their declaration: inputs, outputs, parameters, output
    // controls. All port writers share this one object, so their index ranges meet without gaps or
    // overlaps.
    const PortIndices indices { proc.getTotalNumInputChannels(), proc.getTotalNumOutputChannels(),
                                proc.getParameters().size(), (int)outputControls.size() };

    // Everything up to the bus groups consists of finished statements and must come before
    // writePluginDescription, whose statement stays open until the end of the file. The port
    // writers follow in the order of the indices, each relying on the bracket the one before left
    // open.
    writeDspPrefixes (os);
    writeStateKeys (os);
    writeParameterGroups (os, groupsAndSymbols);
    writeBusGroups (os, proc);
    writePluginDescription (os, proc);
    os << "\tlv2:port [\n";
    writeAudioPorts (os, proc, indices);
    writeAtomAndFixedPorts (os, proc, indices);
    writeParameterPorts (os, proc, indices, groupsAndSymbols);
    writeOutputControlPorts (os, outputControls, indices);
    // Closes the last port, whichever writer left it open, and ends the plug-in's statement with
    // the full stop.
    os << "\t] ;\n"
          "\topts:supportedOption\n"
          "\t\tbufs:maxBlockLength ,\n"
          "\t\tbufs:nominalBlockLength .\n";

    return juce::Result::ok();
}

juce::Result writeUiTtl (juce::AudioProcessor& proc, const juce::File& libraryPath)
{
    // Having no editor is not an error: no file is opened or created, and the manifest names no
    // ui.ttl in that case.
    if (! proc.hasEditor())
        return juce::Result::ok();

    auto os = openStream (libraryPath, "ui");

    if (const auto result = prepareStream (os); ! result)
        return result;

    // An editor is really created here, only to ask whether it can be resized, and is deleted when
    // the function returns. A processor whose hasEditor() is true must therefore return one from
    // createEditor().
    const auto editorInstance = juce::rawToUniquePtr (proc.createEditor());
    const auto resizeFeatureString = editorInstance->isResizable() ? "ui:resize" : "ui:noUserResize";

    // On Linux and BSD the idle interface is both offered and required, because the host has to
    // call the UI regularly for its events to be handled. Instance access is required everywhere
    // and gives the UI a pointer to the plug-in instance, so both must run in one process. It is
    // written as a full URI since no prefix is declared for it.
    os << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
          "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
          "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
          "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
          "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
          "\n"
          "<"
       << uiUri()
       << ">\n"
          "\tlv2:extensionData\n"
#if JUCE_LINUX || JUCE_BSD
          "\t\tui:idleInterface ,\n"
#endif
          "\t\topts:interface ,\n"
          "\t\tui:resize ;\n"
          "\n"
          "\tlv2:requiredFeature\n"
#if JUCE_LINUX || JUCE_BSD
          "\t\tui:idleInterface ,\n"
#endif
          "\t\turid:map ,\n"
          "\t\tui:parent ,\n"
          "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
          "\n"
          "\tlv2:optionalFeature\n"
          "\t\t"
       << resizeFeatureString
       << " ,\n"
          "\t\topts:options ;\n\n"
          "\topts:supportedOption\n"
          "\t\tui:scaleFactor ,\n"
          "\t\tparam:sampleRate .\n";

    return juce::Result::ok();
}
} // namespace kivo::lv2
