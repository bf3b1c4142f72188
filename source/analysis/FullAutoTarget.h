#pragma once

#include <cstdint>

namespace kivo
{
// The peak the analyzer has handed to a slot in full auto.
struct FullAutoTarget
{
    float targetHz = 0.0f; // 0: no target
    float strengthDb = 0.0f;
    int32_t missCount = 0;
    bool isDeEss = false; // the slot's band is the sibilance band

    bool isTrackingPeak() const noexcept { return targetHz > 0.0f && ! isDeEss; }

    bool operator== (const FullAutoTarget&) const = default;
};
} // namespace kivo
