/*
 * Looks up what the host passes in by linear search: features end at a null pointer, options at an
 * entry with a null value, and a null array counts as empty, so callers can pass on whatever they
 * were given.
 */
#pragma once

#include "Lv2Juce.h"

#include <cstring>

namespace kivo::lv2
{
// The host's features and options, looked up by URI.
inline const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

template <typename Data>
Data findFeatureData (const LV2_Feature* const* features, const char* uri)
{
    if (const auto* feature = findFeature (features, uri))
        return static_cast<Data> (feature->data);
    // For a pointer type this is null, the same result as a feature listed with null data.
    return {};
}

inline const LV2_Options_Option* findOption (const LV2_Options_Option* options, LV2_URID key)
{
    for (auto option = options; option != nullptr && option->value != nullptr; ++option)
        if (option->key == key)
            return option;
    return nullptr;
}
} // namespace kivo::lv2
