#pragma once

// What the tests that host the LV2 bundle's library themselves share: a URID map, where the
// parameters' ports begin, and the control ports' values.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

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

// Every port but the audio ports, connected as a host that knows no atom ports does: the
// parameters' values (plain), the fixed control ports and the four meters.
struct ControlPorts
{
    std::vector<float> parameters;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    float meters[4] { -1.0f, -1.0f, -1.0f, -1.0f };

    float& parameterAtPort (uint32_t port) { return parameters[port - firstParameterPort]; }

    void connect (const LV2_Descriptor& descriptor, LV2_Handle instance)
    {
        descriptor.connect_port (instance, 4, nullptr);
        descriptor.connect_port (instance, 5, nullptr);
        descriptor.connect_port (instance, 6, &latency);
        descriptor.connect_port (instance, 7, &freeWheeling);
        descriptor.connect_port (instance, 8, &enabled);
        for (size_t p = 0; p < parameters.size(); ++p)
            descriptor.connect_port (instance, firstParameterPort + static_cast<uint32_t> (p), &parameters[p]);
        for (uint32_t s = 0; s < 4; ++s)
            descriptor.connect_port (instance, firstParameterPort + static_cast<uint32_t> (parameters.size()) + s,
                                     &meters[s]);
    }
};
