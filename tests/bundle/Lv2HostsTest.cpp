// The LV2 bundle in hosts that know only control ports (lilv's lv2apply, ffmpeg's lv2 filter)
// and with every way a host may state its block length, or none: the same sound as kivo-host's
// renders of the same file and settings.
#include "BitIdentical.h"
#include "BundleFixture.h"
#include "Lv2TestHost.h"
#include "PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kivo;

namespace
{
constexpr auto pluginUri = "urn:ostrel-audio:oa-voridod";

juce::String installedTool (const char* name)
{
    for (const auto* folder : { "/usr/bin/", "/usr/local/bin/" })
        if (juce::File (juce::String (folder) + name).existsAsFile())
            return juce::String (folder) + name;
    return {};
}
} // namespace

struct Lv2Hosts : BundleTest
{
    juce::String lv2Bundle = KIVO_LV2_BUNDLE_PATH;
    juce::File input;

    void SetUp() override
    {
        BundleTest::SetUp();
        input = dir.getChildFile ("in.wav");
        writeAudioFile (input, lowToneUnderWhistle (48000 + 123), 48000);
    }

    juce::AudioBuffer<float> renderWithKivoHost (const juce::String& plugin, const juce::StringArray& options)
    {
        const auto out = dir.getChildFile ("kivo.wav");
        juce::StringArray args { "render", plugin, input.getFullPathName(), out.getFullPathName(), "--float" };
        args.addArray (options);
        const auto result = runHost (args);
        EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << "\n" << result.output;
        return readAudioFile (out);
    }
};

// De-Ess on slot 4, set through control ports: lv2apply runs one sample per run, ffmpeg a
// packet per run, and each gives what kivo-host gives in its blocks of 512.
TEST_F (Lv2Hosts, ControlPortHostsRenderWhatKivoHostRenders)
{
    const auto out = dir.getChildFile ("host.wav").getFullPathName();
    const struct
    {
        const char* tool;
        juce::StringArray arguments;
    } hosts[] {
        { "lv2apply",
          { "-i", input.getFullPathName(), "-o", out, "-c", "on3", "1", "-c", "deess3", "1", "-c", "freeWheeling", "1",
            pluginUri } },
        { "ffmpeg",
          { "-hide_banner", "-loglevel", "error", "-y", "-i", input.getFullPathName(), "-af",
            "lv2=p=urn\\\\:ostrel-audio\\\\:oa-voridod:c=on3=1|deess3=1|freeWheeling=1", "-c:a", "pcm_f32le", out } },
    };
    if (! KIVO_FOREIGN_HOSTS)
        GTEST_SKIP() << "other programs cannot load a sanitized bundle";
    const ScopedEnvironment lv2Path ("LV2_PATH", juce::File (lv2Bundle).getParentDirectory().getFullPathName());
    const auto original = readAudioFile (input);
    bool ranAny = false;
    for (const auto& host : hosts)
    {
        const auto tool = installedTool (host.tool);
        if (tool.isEmpty())
            continue;
        ranAny = true;
        juce::File (out).deleteFile();
        juce::StringArray command { tool };
        command.addArray (host.arguments);
        const auto result = runCommand (command);
        ASSERT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;

        const juce::StringArray settings { "--block", "512", "--set", "on3=on", "--set", "deess3=on" };
        const auto rendered = readAudioFile (juce::File (out));
        EXPECT_FALSE (bitIdentical (original, rendered)) << host.tool << " did not de-ess";
        EXPECT_TRUE (bitIdentical (renderWithKivoHost (lv2Bundle, settings), rendered)) << host.tool;
        EXPECT_TRUE (bitIdentical (renderWithKivoHost (bundle, settings), rendered)) << host.tool;
    }
    if (! ranAny)
        GTEST_SKIP() << "neither lv2apply (lilv-utils) nor ffmpeg is installed";

    // Our presets are the bundle's, by name, for every LV2 host's preset menu.
    if (const auto lv2info = installedTool ("lv2info"); lv2info.isNotEmpty())
    {
        const auto result = runCommand ({ lv2info, pluginUri });
        for (const auto* title : { "Voice De-Ess", "Voice Resonances", "Gentle Mix" })
            EXPECT_TRUE (result.output.contains (title)) << result.output;
    }
}

// Hosts state their block length as atom:Int of four bytes or of eight, as atom:Long, only as
// a nominal length, or not at all, with or without a URID map: the plug-in always comes up,
// and a run longer than it prepared for is split into blocks, with the sound of an export.
TEST_F (Lv2Hosts, InstantiatesWithEveryBlockLengthAHostMayGiveOrNone)
{
    const auto library = juce::File (lv2Bundle).getChildFile ("libOA VoRidod.so");
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    const auto descriptorFunction = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
    ASSERT_NE (descriptorFunction, nullptr);
    const LV2_Descriptor* descriptor = descriptorFunction (0);
    ASSERT_NE (descriptor, nullptr);

    // The ports' values: every parameter at its default, slot 4 in De-Ess.
    std::vector<float> parameterPorts;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        KivoAudioProcessor processor;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto id = ranged->getParameterID();
            parameterPorts.push_back (
                id == "on3" || id == "deess3" ? 1.0f : ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }
    const auto expected = renderWithKivoHost (bundle, { "--set", "on3=on", "--set", "deess3=on" });
    const auto original = readAudioFile (input);
    const int length = original.getNumSamples();

    UridMap urids;
    const int32_t int32Length = 256;
    const int64_t int64Length = 256;
    const struct
    {
        const char* name;
        bool withMap;
        const char* key;
        LV2_URID type;
        uint32_t size;
        const void* value;
    } cases[] {
        { "no features at all", false, nullptr, 0, 0, nullptr },
        { "a URID map only", true, nullptr, 0, 0, nullptr },
        { "maxBlockLength as a 4-byte atom:Int", true, LV2_BUF_SIZE__maxBlockLength, urids.map (LV2_ATOM__Int), 4,
          &int32Length },
        { "maxBlockLength as an 8-byte atom:Int", true, LV2_BUF_SIZE__maxBlockLength, urids.map (LV2_ATOM__Int), 8,
          &int64Length },
        { "maxBlockLength as atom:Long", true, LV2_BUF_SIZE__maxBlockLength, urids.map (LV2_ATOM__Long), 8,
          &int64Length },
        { "only nominalBlockLength", true, LV2_BUF_SIZE__nominalBlockLength, urids.map (LV2_ATOM__Int), 4,
          &int32Length },
    };
    for (const auto& c : cases)
    {
        LV2_Options_Option options[] { { LV2_OPTIONS_INSTANCE, 0, c.key != nullptr ? urids.map (c.key) : 0, c.size,
                                         c.type, c.value },
                                       { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        std::vector<const LV2_Feature*> features;
        if (c.withMap)
            features.push_back (&mapFeature);
        if (c.key != nullptr)
            features.insert (features.end(), { &optionsFeature, &bounded });
        features.push_back (nullptr);

        LV2_Handle instance = descriptor->instantiate (descriptor, 48000.0, lv2Bundle.toRawUTF8(), features.data());
        ASSERT_NE (instance, nullptr) << c.name;

        juce::AudioBuffer<float> output (2, length);
        ControlPorts ports { parameterPorts };
        ports.freeWheeling = 1.0f;
        ports.connect (*descriptor, instance);

        // A first run longer than any block the plug-in prepares for, then runs of 1024
        // (ports are connected at their start), with the meters read after each.
        descriptor->activate (instance);
        float deepestCut[2] {};
        for (int done = 0; done < length;)
        {
            const int run = done == 0 ? 20000 : std::min (1024, length - done);
            for (uint32_t port = 0; port < 4; ++port)
            {
                auto* audio = port < 2 ? const_cast<float*> (original.getReadPointer (static_cast<int> (port), done))
                                       : output.getWritePointer (static_cast<int> (port) - 2, done);
                descriptor->connect_port (instance, port, audio);
            }
            descriptor->run (instance, static_cast<uint32_t> (run));
            deepestCut[0] = std::max (deepestCut[0], ports.meters[0]);
            deepestCut[1] = std::max (deepestCut[1], ports.meters[3]);
            done += run;
        }
        descriptor->deactivate (instance);
        descriptor->cleanup (instance);

        EXPECT_TRUE (bitIdentical (expected, output)) << c.name;
        EXPECT_EQ (deepestCut[0], 0.0f) << c.name << ": slot 1's meter";
        EXPECT_GT (deepestCut[1], 1.0f) << c.name << ": slot 4's meter";
    }
    dlclose (handle);
}
