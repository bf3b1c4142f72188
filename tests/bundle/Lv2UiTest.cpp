// The LV2 editor tells the host what its user changes, and nothing else: a host of our own on
// the bundle's library (under Xvfb), with the editor embedded in a window of its own and a
// real click on it. While the host sets ports or restores a state, the processor holds other
// values until its next run; none of them may go back to the host.
#include "Lv2TestHost.h"
#include "PluginProcessor.h"
#include "TestWindow.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace kivo;

namespace
{
// The state the plug-in stored, handed back on restore.
struct StoredState
{
    std::map<LV2_URID, std::pair<std::string, LV2_URID>> values;

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t)
    {
        static_cast<StoredState*> (handle)->values[key] = { std::string (static_cast<const char*> (value), size),
                                                            type };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& values = static_cast<StoredState*> (handle)->values;
        const auto it = values.find (key);
        if (it == values.end())
            return nullptr;
        *size = it->second.first.size();
        *type = it->second.second;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.first.data();
    }
};

struct PortWrites
{
    std::map<uint32_t, float> written;

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<PortWrites*> (controller)->written[port] = *static_cast<const float*> (buffer);
    }
};
} // namespace

TEST (Lv2Editor, WritesWhatItsUserChangesAndNothingElse)
{
    // Every parameter's default, as a host's ports start, and where on0 and depth0 lie.
    ControlPorts ports;
    uint32_t on0 = 0, auto0 = 0, depth0 = 0;
    {
        // No JUCE GUI here: the plug-in's own JUCE is the one that talks to the X server.
        KivoAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto port = firstParameterPort + static_cast<uint32_t> (ports.parameters.size());
            on0 = ranged->getParameterID() == "on0" ? port : on0;
            auto0 = ranged->getParameterID() == "auto0" ? port : auto0;
            depth0 = ranged->getParameterID() == "depth0" ? port : depth0;
            ports.parameters.push_back (ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }

    const juce::String bundle = KIVO_LV2_BUNDLE_PATH;
    void* library = dlopen ((bundle + "/libOA VoRidod.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* plugin = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) (0);
    const auto* ui = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    ASSERT_TRUE (plugin != nullptr && ui != nullptr);

    const TestWindow parent;
    ASSERT_TRUE (parent.isOpen()) << "no X display (run under xvfb-run)";

    UridMap urids;
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature* pluginFeatures[] { &mapFeature, nullptr };
    LV2_Handle instance = plugin->instantiate (plugin, 48000.0, bundle.toRawUTF8(), pluginFeatures);
    ASSERT_NE (instance, nullptr);
    std::vector<float> silence (64, 0.0f), output (64, 0.0f);
    for (uint32_t port = 0; port < 4; ++port)
        plugin->connect_port (instance, port, port < 2 ? silence.data() : output.data());
    ports.connect (*plugin, instance);
    plugin->activate (instance);

    // A state with slot 1 on at 12 dB, stored from the plug-in; then the ports go back.
    const auto* state = static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    StoredState stored;
    ports.parameterAtPort (on0) = 1.0f;
    ports.parameterAtPort (depth0) = 12.0f;
    plugin->run (instance, 64);
    ASSERT_EQ (state->save (instance, StoredState::store, &stored, 0, nullptr), LV2_STATE_SUCCESS);
    ports.parameterAtPort (on0) = 0.0f;
    ports.parameterAtPort (depth0) = 6.0f;
    plugin->run (instance, 64);

    // The editor in a window of ours, told every port's value as hosts do.
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent.window) };
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceAccess, &idleFeature, nullptr };
    PortWrites writes;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle editor = ui->instantiate (ui, "urn:ostrel-audio:oa-voridod", bundle.toRawUTF8(), PortWrites::write,
                                           &writes, &widget, uiFeatures);
    ASSERT_NE (editor, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);
    for (size_t p = 0; p < ports.parameters.size(); ++p)
        ui->port_event (editor, firstParameterPort + static_cast<uint32_t> (p), sizeof (float), 0,
                        &ports.parameters[p]);
    const auto idleAWhile = [&]
    {
        for (int i = 0; i < 20; ++i)
        {
            idle->idle (editor);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };

    idleAWhile();
    EXPECT_TRUE (writes.written.empty()) << "a host in step was written to, first at port "
                                         << writes.written.begin()->first;

    // The state comes back (an undo): the ports still say otherwise until the host moves them,
    // and the editor does not move them either.
    ASSERT_EQ (state->restore (instance, StoredState::retrieve, &stored, 0, nullptr), LV2_STATE_SUCCESS);
    plugin->run (instance, 64);
    idleAWhile();
    EXPECT_TRUE (writes.written.empty()) << "a restored state was written to port " << writes.written.begin()->first;
    writes.written.clear();

    // The host applies a preset: its ports change and the editor hears of it before the
    // processor's next run. The old values must not go back.
    ports.parameterAtPort (depth0) = 18.0f;
    ui->port_event (editor, depth0, sizeof (float), 0, &ports.parameterAtPort (depth0));
    idleAWhile();
    EXPECT_TRUE (writes.written.empty()) << "the editor wrote " << writes.written.begin()->second << " to port "
                                         << writes.written.begin()->first << " over the host's preset";
    writes.written.clear();
    plugin->run (instance, 64);

    // The user switches slot 1's Auto on with a click: that goes to the host.
    ASSERT_TRUE (parent.click (57, 322)) << "no XTEST";
    idleAWhile();
    EXPECT_EQ (writes.written.size(), 1u);
    EXPECT_EQ (writes.written[auto0], 1.0f);

    ui->cleanup (editor);
    plugin->deactivate (instance);
    plugin->cleanup (instance);
    dlclose (library);
}
