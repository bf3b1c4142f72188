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
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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

// Context switches of every thread of this process but the calling one (the host's UI
// thread, which drives the editor's idle calls), per second over `ms`, while idling `idle`.
double otherThreadsWakeUpsPerSecond (int ms, const std::function<void()>& idle)
{
    const auto count = []
    {
        long long total = 0;
        const auto self = std::to_string (gettid());
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            if (task.path().filename() == self)
                continue;
            std::ifstream status (task.path() / "status");
            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                    total += std::stoll (line.substr (line.find (':') + 1));
        }
        return total;
    };
    const auto before = count();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds (ms))
        idle();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return static_cast<double> (count() - before) / seconds;
}
} // namespace

// The plug-in and its editor from the bundle's library, in a host of our own: the ports at
// their defaults, the editor embedded in a plain X window.
class Lv2Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // No JUCE GUI here: the plug-in's own JUCE is the one that talks to the X server.
            KivoAudioProcessor processor;
            for (auto* parameter : processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ASSERT_NE (ranged, nullptr);
                portOf[ranged->getParameterID().toStdString()] =
                    firstParameterPort + static_cast<uint32_t> (ports.parameters.size());
                ports.parameters.push_back (ranged->convertFrom0to1 (ranged->getDefaultValue()));
            }
        }

        library = dlopen ((bundle + "/libOA VoRidod.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        plugin = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) (0);
        ui = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
        ASSERT_TRUE (plugin != nullptr && ui != nullptr);
        ASSERT_TRUE (parent.isOpen()) << "no X display (run under xvfb-run)";

        const LV2_Feature* pluginFeatures[] { &mapFeature, nullptr };
        instance = plugin->instantiate (plugin, 48000.0, bundle.toRawUTF8(), pluginFeatures);
        ASSERT_NE (instance, nullptr);
        for (uint32_t port = 0; port < 4; ++port)
            plugin->connect_port (instance, port, port < 2 ? silence.data() : output.data());
        ports.connect (*plugin, instance);
        plugin->activate (instance);
        plugin->run (instance, 64);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            ui->cleanup (editor);
        if (instance != nullptr)
        {
            plugin->deactivate (instance);
            plugin->cleanup (instance);
        }
        if (library != nullptr)
            dlclose (library);
    }

    // The editor in the window, told every port's value as hosts do.
    void openEditor()
    {
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent.window) };
        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceAccess, &idleFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        editor = ui->instantiate (ui, "urn:ostrel-audio:oa-voridod", bundle.toRawUTF8(), PortWrites::write, &writes,
                                  &widget, uiFeatures);
        ASSERT_NE (editor, nullptr);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idleInterface, nullptr);
        for (size_t p = 0; p < ports.parameters.size(); ++p)
            ui->port_event (editor, firstParameterPort + static_cast<uint32_t> (p), sizeof (float), 0,
                            &ports.parameters[p]);
    }

    // One turn of the host's UI loop: the editor's idle call, then a pause.
    void idleOnce()
    {
        if (editor != nullptr)
            idleInterface->idle (editor);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    void idleAWhile()
    {
        for (int i = 0; i < 20; ++i)
            idleOnce();
    }

    const juce::String bundle = KIVO_LV2_BUNDLE_PATH;
    ControlPorts ports;
    std::map<std::string, uint32_t> portOf;
    void* library = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    const TestWindow parent;
    UridMap urids;
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    LV2_Handle instance = nullptr;
    std::vector<float> silence = std::vector<float> (64, 0.0f), output = std::vector<float> (64, 0.0f);
    PortWrites writes;
    LV2UI_Handle editor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

TEST_F (Lv2Editor, WritesWhatItsUserChangesAndNothingElse)
{
    const auto on0 = portOf["on0"], auto0 = portOf["auto0"], depth0 = portOf["depth0"];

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

    openEditor();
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
    writes.written.clear();

    // The user types slot 1's attack: the host gets the number typed, exactly (a skewed range's
    // arithmetic gave 12.0000019).
    ASSERT_TRUE (parent.click (57, 412));
    idleAWhile();
    ASSERT_TRUE (parent.type ("12"));
    idleAWhile();
    EXPECT_EQ (writes.written.size(), 1u);
    EXPECT_EQ (writes.written[portOf["atk0"]], 12.0f);
}

// A host that hides a closed editor's window (as Ardour does) and keeps calling its idle
// gets no work from it: the plug-in's threads wake no more than before it was first opened
// (the frame callbacks of JUCE's window stopped, 100 a second on a display without a rate).
TEST_F (Lv2Editor, AHiddenEditorCostsNothingMoreThanANeverOpenedOne)
{
    const auto idle = [this] { idleOnce(); };
    const double neverOpened = otherThreadsWakeUpsPerSecond (1000, idle);
    openEditor();
    const double shown = otherThreadsWakeUpsPerSecond (1000, idle);
    parent.setVisible (false);
    for (int i = 0; i < 30; ++i) // the editor learns of it
        idleOnce();
    const double hidden = otherThreadsWakeUpsPerSecond (2000, idle);
    std::cout << "wake-ups a second of the plug-in's threads: editor never opened " << neverOpened << ", shown "
              << shown << ", hidden " << hidden << std::endl;
    EXPECT_LT (hidden, neverOpened + 30.0);
}
