// Our LV2 client: the entry points an LV2 host calls (the plug-in's and the UI's
// descriptors). Derived from JUCE 8.0.6's LV2 client (modules/juce_audio_plugin_client/
// juce_audio_plugin_client_LV2.cpp), whose notice follows; we use it under the AGPLv3, as
// our changes are. What ours adds: the parameters as control ports, meters as output control
// ports, presets from the processor's list, runs of any length, the UI writing the user's
// changes to the ports, a URID map of its own for hosts without one, and teardown with the
// message thread held.

/*
  ==============================================================================

   This file is part of the JUCE framework.
   Copyright (c) Raw Material Software Limited

   JUCE is an open source framework subject to commercial or open source
   licensing.

   By downloading, installing, or using the JUCE framework, or combining the
   JUCE framework with any other source code, object code, content or any other
   copyrightable work, you agree to the terms of the JUCE End User Licence
   Agreement, and all incorporated terms including the JUCE Privacy Policy and
   the JUCE Website Terms of Service, as applicable, which will bind you. If you
   do not agree to the terms of these agreements, we will not license the JUCE
   framework to you, and you must discontinue the installation or download
   process and cease use of the JUCE framework.

   JUCE End User Licence Agreement: https://juce.com/legal/juce-8-licence/
   JUCE Privacy Policy: https://juce.com/juce-privacy-policy
   JUCE Website Terms of Service: https://juce.com/juce-website-terms-of-service/

   Or:

   You may also use this code under the terms of the AGPLv3:
   https://www.gnu.org/licenses/agpl-3.0.en.html

   THE JUCE FRAMEWORK IS PROVIDED "AS IS" WITHOUT ANY WARRANTY, AND ALL
   WARRANTIES, WHETHER EXPRESSED OR IMPLIED, INCLUDING WARRANTY OF
   MERCHANTABILITY OR FITNESS FOR A PARTICULAR PURPOSE, ARE DISCLAIMED.

  ==============================================================================
*/

#include "Lv2Features.h"
#include "Lv2PluginInstance.h"
#include "Lv2Turtle.h"
#include "Lv2UiInstance.h"
#include "Lv2Uris.h"

#include <iostream>
#include <map>
#include <mutex>
#include <string>

namespace kivo::lv2
{
namespace
{
// JUCE's manifest helper (run by the build) loads the binary and asks for its Turtle here.
struct RecallFeature
{
    int (*doRecall) (const char*) = [] (const char* libraryPath) -> int
    {
        const juce::ScopedJuceInitialiser_GUI scope;
        const auto processor = PluginInstance::createProcessor();
        const juce::String path { juce::CharPointer_UTF8 { libraryPath } };
        const auto binary = juce::File::isAbsolutePath (path)
                                ? juce::File (path)
                                : juce::File::getCurrentWorkingDirectory().getChildFile (path);

        for (auto* write : { writeManifestTtl, writeDspTtl, writeUiTtl })
        {
            if (const auto result = write (*processor, binary); result.failed())
            {
                std::cerr << result.getErrorMessage() << '\n';
                return 1;
            }
        }
        return 0;
    };
};

// A host without a URID map (lv2apply) connects no atom port either: the plug-in's own map
// serves the URIDs it uses inside.
const LV2_URID_Map& fallbackUridMap()
{
    struct Uris
    {
        std::mutex mutex;
        std::map<std::string, LV2_URID> urids;
    };
    static Uris uris;
    static const LV2_URID_Map map { &uris,
                                    [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                                    {
                                        auto& self = *static_cast<Uris*> (handle);
                                        const std::scoped_lock lock { self.mutex };
                                        return self.urids.emplace (uri, (LV2_URID)self.urids.size() + 1).first->second;
                                    } };
    return map;
}

// The host's largest block (else its nominal one), given as atom:Int of four bytes, atom:Int
// of eight (as some hosts write it), atom:Long or any other number type.
juce::Optional<int64_t> findBlockLength (LV2_URID_Map map, const LV2_Options_Option* options)
{
    if (options == nullptr)
        return {};

    const juce::lv2_shared::NumericAtomParser parser { map };
    const auto intUrid = map.map (map.handle, LV2_ATOM__Int);

    for (const auto* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
    {
        const auto* option = findOption (options, map.map (map.handle, key));
        if (option == nullptr || option->value == nullptr)
            continue;

        if (option->type == intUrid && option->size == sizeof (int64_t))
        {
            if (const auto length = juce::readUnaligned<int64_t> (option->value); length > 0)
                return length;
            continue;
        }

        if (const auto parsed = parser.parseNumericOption<int64_t> (option); parsed.hasValue() && *parsed > 0)
            return parsed;
    }
    return {};
}

juce::Optional<float> findScaleFactor (const LV2_URID_Map* map, const LV2_Options_Option* options)
{
    if (options == nullptr || map == nullptr)
        return {};

    const juce::lv2_shared::NumericAtomParser parser { *map };
    return parser.parseNumericOption<float> (findOption (options, map->map (map->handle, LV2_UI__scaleFactor)));
}

PluginInstance& pluginOf (LV2_Handle instance) { return *static_cast<PluginInstance*> (instance); }
UiInstance& uiOf (LV2UI_Handle ui) { return *static_cast<UiInstance*> (ui); }

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = findFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);
    if (map == nullptr)
        map = &fallbackUridMap();

    // Options and a bounded block length are optional: without a stated maximum the processor
    // is prepared for a default block, and longer runs are split.
    const auto* options = findFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
    const auto blockSize = findBlockLength (*map, options).orFallback (PluginInstance::blockWithoutStatedLimit);
    return new PluginInstance { sampleRate, blockSize, *map };
}

// The host frees the instance on a thread of its own while the plug-in's message thread runs
// its timers: the processor goes with the message thread held, as in JUCE's VST2 wrapper.
// JUCE and the message thread outlive the lock, since the last instance's going stops them.
void cleanup (LV2_Handle instance)
{
#if JUCE_LINUX || JUCE_BSD
    const juce::ScopedJuceInitialiser_GUI keepJuce;
    const juce::SharedResourcePointer<juce::detail::MessageThread> keepMessageThread;
    const juce::MessageManagerLock messageManagerLock;
#endif
    delete &pluginOf (instance);
}

const void* extensionData (const char* uri)
{
    static RecallFeature recallFeature;
    static LV2_State_Interface stateInterface { [] (LV2_Handle instance, LV2_State_Store_Function store,
                                                    LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
                                                { return pluginOf (instance).store (store, handle); },
                                                [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                                                    LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
                                                { return pluginOf (instance).retrieve (retrieve, handle); } };

    if (std::strcmp (uri, turtleRecallUri) == 0)
        return &recallFeature;
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    return nullptr;
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function writeFunction,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
#if JUCE_LINUX || JUCE_BSD
    const juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> messageThread;
#endif

    auto* plugin = findFeatureData<PluginInstance*> (features, LV2_INSTANCE_ACCESS_URI);
    auto* parent = findFeatureData<LV2UI_Widget> (features, LV2_UI__parent);
    if (plugin == nullptr || parent == nullptr)
        return nullptr; // the bundle requires instance access and a parent window

    UiInstance::HostFeatures host;
    host.writeFunction = writeFunction;
    host.controller = controller;
    host.parent = parent;
    host.uridMap = findFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);
    host.resize = findFeatureData<const LV2UI_Resize*> (features, LV2_UI__resize);
    host.scaleFactor =
        findScaleFactor (host.uridMap, findFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options));
    return new UiInstance { *plugin, host, widget };
}

void cleanupUi (LV2UI_Handle ui)
{
#if JUCE_LINUX || JUCE_BSD
    const juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> messageThread;
#endif
    delete &uiOf (ui);
}

const void* uiExtensionData (const char* uri)
{
    static LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
                                 { return uiOf (handle).resize (width, height); } };
    static LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle)
                                       {
                                           uiOf (handle).idle();
                                           return 0;
                                       } };
    static LV2_Options_Interface options { [] (LV2_Handle handle, LV2_Options_Option* optionsIn)
                                           { return uiOf (handle).getOptions (optionsIn); },
                                           [] (LV2_Handle handle, const LV2_Options_Option* optionsIn)
                                           { return uiOf (handle).setOptions (optionsIn); } };

    // noUserResize is offered but only declared in ui.ttl when the editor cannot be resized;
    // hosts read the Turtle before they ask.
    static const LV2_Feature features[] { { LV2_UI__resize, &resize },
                                          { LV2_UI__noUserResize, nullptr },
                                          { LV2_UI__idleInterface, &idle },
                                          { LV2_OPTIONS__interface, &options } };
    for (const auto& feature : features)
        if (std::strcmp (feature.URI, uri) == 0)
            return feature.data;
    return nullptr;
}
} // namespace
} // namespace kivo::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    using namespace kivo::lv2;
    static const LV2_Descriptor descriptor {
        pluginUri,
        instantiate,
        [] (LV2_Handle instance, uint32_t port, void* data) { pluginOf (instance).connect (port, data); },
        [] (LV2_Handle) {},
        [] (LV2_Handle instance, uint32_t numSamples) { pluginOf (instance).run (numSamples); },
        [] (LV2_Handle) {},
        cleanup,
        extensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using namespace kivo::lv2;
    static const LV2UI_Descriptor descriptor {
        uiUri().toRawUTF8(),
        instantiateUi,
        cleanupUi,
        [] (LV2UI_Handle ui, uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer)
        {
            JUCE_ASSERT_MESSAGE_THREAD
            uiOf (ui).portEvent (portIndex, bufferSize, format, buffer);
        },
        uiExtensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
