#pragma once

#include <string_view>
#include <vector>

namespace kivo
{
// Our own starting points for the common jobs, as settings on a fresh OA VoRidod: the LV2
// bundle's presets, and kivo-host's --preset, `presets` list and .vstpreset files.
struct NamedPreset
{
    const char* name;  // on the command line
    const char* title; // the .vstpreset file's name, as a DAW's preset browser shows it
    const char* purpose;
    std::vector<const char*> settings; // ID=VALUE, as --set takes them
};

const std::vector<NamedPreset>& namedPresets();

// The preset called `name`, or nullptr.
const NamedPreset* findNamedPreset (std::string_view name);
} // namespace kivo
