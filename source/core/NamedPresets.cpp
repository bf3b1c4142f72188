/*
 * Holds a fixed table of presets, built once, and finds entries in it by name.
 */
#include "NamedPresets.h"

namespace kivo
{
// The first call builds the vectors and so allocates; later calls only return the same table.
const std::vector<NamedPreset>& namedPresets()
{
    // Depth, attack and release scale what the analyzer proposes (1 : 1 at 6 dB, 2 ms, 80 ms).
    static const std::vector<NamedPreset> presets {
        { "voice-deess",
          "Voice De-Ess",
          "de-ess a voice: slot 4 follows the sibilance wherever it lies",
          { "on3=on", "deess3=on" } },
        { "voice-resonances",
          "Voice Resonances",
          "tame the resonances of a voice: slots 1 to 3 find the most prominent peaks, slot 4 de-esses",
          { "on0=on", "full0=on", "on1=on", "full1=on", "on2=on", "full2=on", "depth0=5", "depth1=5", "depth2=5",
            "on3=on", "deess3=on" } },
        { "gentle-mix",
          "Gentle Mix",
          "a gentle full-mix setting: all four slots in Auto at half the proposed depth, slower",
          { "on0=on",   "auto0=on", "on1=on",   "auto1=on", "on2=on",   "auto2=on", "on3=on",
            "auto3=on", "depth0=3", "depth1=3", "depth2=3", "depth3=3", "atk0=4",   "atk1=4",
            "atk2=4",   "atk3=4",   "rel0=160", "rel1=160", "rel2=160", "rel3=160" } },
    };
    return presets;
}

// The comparison is exact, case included: "gentle-mix" is found, while the title "Gentle Mix"
// gives nullptr. The pointer leads into the static table, so the caller must not delete it.
const NamedPreset* findNamedPreset (std::string_view name)
{
    // Taken by reference, since the address of a loop copy would dangle once returned.
    for (const auto& preset : namedPresets())
        if (name == preset.name)
            return &preset;
    return nullptr;
}
} // namespace kivo
