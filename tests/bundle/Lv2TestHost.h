#pragma once

// What the tests that host the LV2 bundle's library themselves share: a URID map, and where
// the parameters' ports begin.
#include <lv2/urid/urid.h>

#include <map>
#include <string>

// After the four audio ports, the two atom ports, latency, freeWheeling and enabled.
constexpr uint32_t firstParameterPort = 9;

struct UridMap
{
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map feature {
        this,
        [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
        {
            auto& self = *static_cast<UridMap*> (handle);
            return self.urids.emplace (uri, static_cast<LV2_URID> (self.urids.size() + 1)).first->second;
        }
    };
    LV2_URID map (const char* uri) { return feature.map (feature.handle, uri); }
};
