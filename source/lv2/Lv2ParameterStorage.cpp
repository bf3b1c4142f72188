// Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), Copyright (c) Raw Material Software Limited, used under
// the AGPLv3 (https://www.gnu.org/licenses/agpl-3.0.en.html), as our changes are; JUCE's
// notice is in Lv2Entry.cpp.

#include "Lv2ParameterStorage.h"

#include "Lv2PortValue.h"

#include "Lv2Uris.h"

#include <cmath>

namespace kivo::lv2
{
namespace
{
// The copy keeps the processor's own order, so an index from a listener callback, a port or the
// URID map picks the same parameter everywhere. The processor still owns the objects.
std::vector<juce::AudioProcessorParameter*> parametersOf (juce::AudioProcessor& processor)
{
    const auto& all = processor.getParameters();
    return { all.begin(), all.end() };
}

std::map<LV2_URID, size_t> uridsOf (const std::vector<juce::AudioProcessorParameter*>& parameters, LV2_URID_Map map)
{
    std::map<LV2_URID, size_t> result;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto uri = juce::String (pluginUri) + uriSeparator + ParameterStorage::getIri (*parameters[i]);
        // If a URID is already present, emplace keeps the first index, so the later parameter
        // could not be reached through setValueFromHost.
        result.emplace (map.map (map.handle, uri.toRawUTF8()), i);
    }
    // Two IDs that read the same as IRIs would share a URID.
    jassert (result.size() == parameters.size());
    return result;
}
} // namespace

// The URID map and the flags are built from `parameters`, so that member must stay declared before
// them. The flags start at zero, and the listener is added last because gesture callbacks index
// them.
ParameterStorage::ParameterStorage (juce::AudioProcessor& processorToUse, LV2_URID_Map map)
    : processor (processorToUse)
    , parameters (parametersOf (processorToUse))
    , uridToIndex (uridsOf (parameters, map))
    , editorChanges (std::make_unique<std::atomic<uint8_t>[]> (parameters.size()))
{
    processor.addListener (this);
}

ParameterStorage::~ParameterStorage() { processor.removeListener (this); }

// The ID is escaped rather than written as it is, so that an ID with a space or another
// reserved character cannot make the bundle's Turtle malformed.
juce::String ParameterStorage::getIri (const juce::AudioProcessorParameter& parameter)
{
    const auto urlSanitised = juce::URL::addEscapeChars (parameterIdOf (parameter), true);
    const auto ttlSanitised = juce::lv2_shared::sanitiseStringAsTtlName (urlSanitised);
    // Characters no IRI can hold become '_'.
    jassert (urlSanitised == ttlSanitised);
    return ttlSanitised;
}

// A URID that belongs to no parameter is ignored. Ranged parameters convert the plain value;
// others take it as already normalised.
void ParameterStorage::setValueFromHost (LV2_URID urid, float plainValue) noexcept
{
    const auto it = uridToIndex.find (urid);
    if (it == uridToIndex.end())
        return;

    auto& parameter = *parameters[it->second];
    const auto normalised = [&]
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
            return ranged->convertTo0to1 (plainValue);
        return plainValue;
    }();

    // The approximate comparison keeps a rounding difference from the conversion from being
    // announced as a change.
    if (! juce::approximatelyEqual (normalised, parameter.getValue()))
        parameter.setValueNotifyingHost (normalised);
}

void ParameterStorage::setValueFromPort (size_t parameterIndex, float plainValue) noexcept
{
    if (auto* parameter = parameterAt (parameterIndex))
    {
        const auto normalised = normalisedFromPort (*parameter, plainValue);
        if (! juce::exactlyEqual (normalised, parameter->getValue()))
            parameter->setValueNotifyingHost (normalised);
    }
}

bool ParameterStorage::takeEditorChange (size_t parameterIndex) noexcept
{
    // Clears `unwritten` and keeps `changing` in one atomic step, so a gesture callback cannot
    // slip in between the read and the clear. During a gesture 3 becomes 1 and each call returns
    // true; after its end 2 becomes 0, giving true once more, then false.
    return parameterIndex < parameters.size() && editorChanges[parameterIndex].fetch_and (changing) != 0;
}

bool ParameterStorage::portValueGivesParameter (size_t parameterIndex, float plainValue) const noexcept
{
    // This uses the same conversion and exact comparison as setValueFromPort, so the two agree.
    // NaN or infinity gives false, and an index without a parameter gives true, as there is
    // nothing to change.
    if (auto* parameter = parameterAt (parameterIndex))
        return std::isfinite (plainValue) &&
               juce::exactlyEqual (normalisedFromPort (*parameter, plainValue), parameter->getValue());
    return true;
}

float ParameterStorage::getPlainValue (size_t parameterIndex) const noexcept
{
    auto* parameter = parameterAt (parameterIndex);
    if (parameter == nullptr)
        return 0.0f;

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    if (ranged == nullptr)
        return parameter->getValue();

    return portValueFor (*ranged, ranged->getValue());
}

float ParameterStorage::normalisedFromPort (const juce::AudioProcessorParameter& parameter, float plainValue) noexcept
{
    if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertTo0to1 (plainValue);
    // Without a range the port carries the normalised value itself, so 1.7 becomes 1.0.
    return juce::jlimit (0.0f, 1.0f, plainValue);
}

void ParameterStorage::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // A negative index turns into a huge size_t in the cast and fails this check too.
    if ((size_t)parameterIndex < parameters.size())
        editorChanges[(size_t)parameterIndex].store (changing | unwritten);
}

void ParameterStorage::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    // Sets `unwritten` again even if it was just taken, so the gesture's final value is still
    // reported.
    if ((size_t)parameterIndex < parameters.size())
        editorChanges[(size_t)parameterIndex].store (unwritten);
}
} // namespace kivo::lv2
