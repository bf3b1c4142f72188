// The built VST3 module processing in a bare host of our own, as a DAW drives it: an export,
// then playback, then the same export again, through the wrapper's setupProcessing, setActive,
// setProcessing and process calls.
#include "Vst3ModuleHost.h" // the interfaces' IDs are defined in HostCallbackTest.cpp

#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The SDK's interfaces are released through release(), never deleted through a base pointer,
// so they have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
using namespace Steinberg;
constexpr double rate = 48000.0;

// A tone with bursts of hiss every 0.4 s, on both channels.
std::vector<float> material (int numSamples)
{
    std::vector<float> audio (static_cast<size_t> (numSamples));
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    for (int i = 0; i < numSamples; ++i)
        audio[static_cast<size_t> (i)] =
            0.2f * std::sin (0.163f * static_cast<float> (i)) + (i % 19200 < 4800 ? noise (random) : 0.0f);
    return audio;
}

// The parameter changes a host hands over with a block: one point per parameter, at its start.
class ParameterChanges final : public Vst::IParameterChanges
{
public:
    class Queue final : public Vst::IParamValueQueue
    {
    public:
        Queue (Vst::ParamID idIn, Vst::ParamValue valueIn) : id (idIn), value (valueIn) {}
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }
        tresult PLUGIN_API getPoint (int32, int32& sampleOffset, Vst::ParamValue& v) override
        {
            sampleOffset = 0;
            v = value;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    private:
        Vst::ParamID id;
        Vst::ParamValue value;
    };

    std::vector<Queue> queues;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return &queues[static_cast<size_t> (index)];
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
};

struct Processing
{
    vst3host::Effect& effect;
    Vst::IAudioProcessor* processor = nullptr;
    ParameterChanges changes; // handed over with the next block

    explicit Processing (vst3host::Effect& e) : effect (e)
    {
        effect.component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }
    ~Processing()
    {
        if (processor != nullptr)
            processor->release();
    }
    Processing (const Processing&) = delete;
    Processing& operator= (const Processing&) = delete;

    void start (bool offline, int maxBlock)
    {
        for (const auto direction : { Vst::kInput, Vst::kOutput })
            effect.component->activateBus (Vst::kAudio, direction, 0, true);
        Vst::ProcessSetup setup { offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, maxBlock, rate };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (effect.component->setActive (true), kResultOk);
        processor->setProcessing (true);
    }

    void stop()
    {
        processor->setProcessing (false);
        effect.component->setActive (false);
    }

    // `input` on both channels, in blocks from `nextBlock`, the transport playing from 0.
    std::vector<float> run (const std::vector<float>& input, bool offline, const std::function<int()>& nextBlock)
    {
        std::vector<float> left (input), right (input);
        Vst::ProcessContext context {};
        context.sampleRate = rate;
        context.state = Vst::ProcessContext::kPlaying;
        for (size_t pos = 0; pos < input.size();)
        {
            const auto n = std::min (static_cast<size_t> (nextBlock()), input.size() - pos);
            float* channels[2] { left.data() + pos, right.data() + pos };
            Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = out.channelBuffers32 = channels;
            Vst::ProcessData data {};
            data.processMode = offline ? Vst::kOffline : Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = static_cast<int32> (n);
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            context.projectTimeSamples = static_cast<int64> (pos);
            data.processContext = &context;
            data.inputParameterChanges = &changes;
            EXPECT_EQ (processor->process (data), kResultOk);
            changes.queues.clear();
            pos += n;
        }
        return left;
    }
};

// The host's change of the parameter titled `title`, with the next block.
void setParameter (Processing& processing, const std::string& title, double normalised)
{
    auto* controller = processing.effect.controller;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        controller->getParameterInfo (i, info);
        std::string name;
        for (int k = 0; k < 128 && info.title[k] != 0; ++k)
            name += static_cast<char> (info.title[k]);
        if (name == title)
        {
            processing.changes.queues.emplace_back (info.id, normalised);
            return;
        }
    }
    ADD_FAILURE() << "no parameter " << title;
}
} // namespace

#pragma GCC diagnostic pop

// Export, play, export again: the second export is the first, bit for bit, however the playback
// between them was cut into blocks.
TEST (Vst3Processing, AnExportAfterPlaybackIsTheExportBefore)
{
    vst3host::Effect effect (KIVO_VST3_MODULE);
    Processing processing (effect);
    const auto input = material (3 * 48000);

    processing.start (true, 512);
    setParameter (processing, "Slot 1 On", 1.0);
    setParameter (processing, "Slot 1 De-Ess", 1.0);
    setParameter (processing, "Slot 1 Depth", 1.0); // 24 dB
    setParameter (processing, "Slot 2 On", 1.0);
    setParameter (processing, "Slot 2 Full Auto", 1.0);
    const auto first = processing.run (input, true, [] { return 512; });
    processing.stop();

    std::mt19937 random (9);
    std::uniform_int_distribution<int> size (1, 4096);
    processing.start (false, 4096);
    processing.run (material (2 * 48000), false, [&] { return size (random); });
    processing.stop();

    processing.start (true, 512);
    const auto second = processing.run (input, true, [] { return 512; });
    processing.stop();

    ASSERT_EQ (first.size(), second.size());
    EXPECT_EQ (std::memcmp (first.data(), second.data(), sizeof (float) * first.size()), 0);
    EXPECT_NE (std::memcmp (first.data(), input.data(), sizeof (float) * first.size()), 0) << "it cut nothing";
}
