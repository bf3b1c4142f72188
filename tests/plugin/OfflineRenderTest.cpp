// Exports and playback: the audio thread decides everything at fixed positions of the stream,
// so an export is exact and repeatable, and playback is the export, whatever the split of the
// stream, however fast it runs, with or without an editor, whatever the instance did before.
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

using namespace kivo;

namespace
{
constexpr double rate = 48000.0;

// Noise, a steady resonance at 1250 Hz and bursts of hiss (5 .. 9 kHz) every 0.4 s.
juce::AudioBuffer<float> material (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    float hissState[2] {};
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const bool burst = i % 19200 < 4800;
        const float body =
            0.03f * noise (random) + 0.15f * static_cast<float> (std::sin (6.283185307179586 * 1250.0 * t));
        // Hiss: noise through a crude band-pass made of a resonator near 7 kHz.
        const float excitation = burst ? 0.25f * noise (random) : 0.0f;
        const float w = 2.0f * std::cos (6.2831855f * 7000.0f / 48000.0f);
        const float hiss = excitation + 0.9f * w * hissState[0] - 0.81f * hissState[1];
        hissState[1] = hissState[0];
        hissState[0] = hiss;
        audio.setSample (0, i, body + 0.2f * hiss);
        audio.setSample (1, i, 0.9f * body + 0.2f * hiss);
    }
    return audio;
}

struct ModeCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

const std::vector<ModeCase>& modeCases()
{
    static const std::vector<ModeCase> cases {
        { "manual", { { "on0", 1 }, { "lo0", 1000 }, { "hi0", 1600 }, { "depth0", 12 } } },
        { "auto", { { "on0", 1 }, { "auto0", 1 }, { "lo0", 1000 }, { "hi0", 1600 } } },
        { "de-ess", { { "on0", 1 }, { "deess0", 1 }, { "depth0", 24 } } },
        { "full auto x4",
          { { "on0", 1 },
            { "full0", 1 },
            { "on1", 1 },
            { "full1", 1 },
            { "on2", 1 },
            { "full2", 1 },
            { "on3", 1 },
            { "full3", 1 } } },
    };
    return cases;
}

struct Render
{
    juce::AudioBuffer<float> audio;
    float trackedHz[numSlots] {};
    float proposedDepthDb[numSlots] {};
    float fullAutoLowHz[numSlots] {};
    float deEssLowHz = 0.0f, deEssDepthDb = 0.0f;
};

// A host's parameter change that reaches the plug-in with the block starting at `position`.
struct ParameterChange
{
    int position;
    const char* id;
    float value;
};

struct Renderer
{
    std::unique_ptr<KivoAudioProcessor> processor = std::make_unique<KivoAudioProcessor>();
    juce::MidiBuffer midi;

    explicit Renderer (const ModeCase& mode, bool displayThread = true)
    {
        if (! displayThread)
            KivoProcessorInspector { *processor }.stopDisplayThread();
        for (const auto& [id, value] : mode.settings)
            set (id, value);
    }

    void set (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void prepare (bool offline, int blockSize)
    {
        processor->setNonRealtime (offline);
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    // Processes `input` in blocks; `afterBlock` runs after each of them.
    Render run (const juce::AudioBuffer<float>& input, int blockSize, const std::function<void()>& afterBlock = {})
    {
        return run (
            input, [blockSize] { return blockSize; }, afterBlock);
    }

    // The same with block sizes drawn one by one from `nextBlockSize`, and the parameter
    // changes in `changes` made where the stream reaches their positions (a block ends there).
    Render run (const juce::AudioBuffer<float>& input, const std::function<int()>& nextBlockSize,
                const std::function<void()>& afterBlock = {}, const std::vector<ParameterChange>& changes = {})
    {
        Render r;
        r.audio.makeCopyOf (input);
        auto change = changes.begin();
        for (int pos = 0; pos < input.getNumSamples();)
        {
            for (; change != changes.end() && change->position <= pos; ++change)
                set (change->id, change->value);
            const int nextChange = change != changes.end() ? change->position : input.getNumSamples();
            const int n = std::min ({ nextBlockSize(), input.getNumSamples() - pos, nextChange - pos });
            juce::AudioBuffer<float> block (r.audio.getArrayOfWritePointers(), 2, pos, n);
            processor->processBlock (block, midi);
            pos += n;
            if (afterBlock)
                afterBlock();
        }
        const KivoProcessorInspector inspect { *processor };
        for (int s = 0; s < numSlots; ++s)
        {
            const auto& t = inspect.tracking (s);
            r.trackedHz[s] = t.trackedHz;
            r.proposedDepthDb[s] = t.proposedDepthDb;
            r.fullAutoLowHz[s] = t.fullAutoLowHz;
        }
        r.deEssLowHz = inspect.deEss().deEssLowHz;
        r.deEssDepthDb = inspect.deEss().deEssDepthDb;
        return r;
    }
};

Render renderOffline (const ModeCase& mode, const juce::AudioBuffer<float>& input, int blockSize)
{
    Renderer renderer (mode);
    renderer.prepare (true, blockSize);
    return renderer.run (input, blockSize);
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c),
                         sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}

// The level in dB of what was removed, relative to the input.
double removedDb (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    double removed = 0.0, total = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const double d = in.getSample (c, i) - out.getSample (c, i);
            removed += d * d;
            total += double (in.getSample (c, i)) * in.getSample (c, i);
        }
    return 10.0 * std::log10 (removed / total + 1.0e-30);
}

void expectSameAnalysis (const Render& a, const Render& b, const std::string& what)
{
    for (int s = 0; s < numSlots; ++s)
    {
        EXPECT_EQ (a.trackedHz[s], b.trackedHz[s]) << what << ", slot " << s;
        EXPECT_EQ (a.proposedDepthDb[s], b.proposedDepthDb[s]) << what << ", slot " << s;
        EXPECT_EQ (a.fullAutoLowHz[s], b.fullAutoLowHz[s]) << what << ", slot " << s;
    }
    EXPECT_EQ (a.deEssLowHz, b.deEssLowHz) << what;
    EXPECT_EQ (a.deEssDepthDb, b.deEssDepthDb) << what;
}
} // namespace

// The sound is a function of the audio and the parameters alone: in every mode, any split of
// the stream (sizes from 1 to 8192, drawn anew for every block), offline or in real time, with
// a display open or not, with parameter changes anywhere, gives exactly the samples and the
// analysis of the export in blocks of 512 with the same changes at the same positions.
TEST (OfflineRender, AnySplitWithAnyChangesGivesTheExport)
{
    const auto input = material (3 * 48000);
    const std::vector<std::pair<const char*, float>> possibleChanges {
        { "depth0", 4.0f }, { "depth0", 20.0f }, { "atk0", 0.3f },   { "atk0", 12.0f }, { "rel0", 20.0f },
        { "rel0", 300.0f }, { "q0", 1.5f },      { "q0", 12.0f },    { "lo0", 700.0f }, { "hi0", 3500.0f },
        { "on2", 1.0f },    { "on2", 0.0f },     { "deess2", 1.0f }, { "auto0", 1.0f }, { "depth2", 18.0f },
    };
    for (const auto& mode : modeCases())
        for (const unsigned seed : { 1u, 2u, 3u, 4u })
        {
            std::mt19937 random (seed);
            std::uniform_int_distribution<int> position (1, input.getNumSamples() - 1);
            std::uniform_int_distribution<size_t> pick (0, possibleChanges.size() - 1);
            std::vector<ParameterChange> changes;
            for (int i = 0; i < 8; ++i)
            {
                const auto& [id, value] = possibleChanges[pick (random)];
                changes.push_back ({ position (random), id, value });
            }
            std::sort (changes.begin(), changes.end(), [] (auto& x, auto& y) { return x.position < y.position; });

            const auto render = [&] (bool offline, const std::function<int()>& nextBlockSize, bool display)
            {
                Renderer renderer (mode);
                renderer.prepare (offline, 8192);
                if (display)
                    renderer.processor->displayOpened();
                auto r = renderer.run (input, nextBlockSize, {}, changes);
                if (display)
                    renderer.processor->displayClosed();
                return r;
            };
            const auto exported = render (
                true, [] { return 512; }, false);
            EXPECT_GT (removedDb (input, exported.audio), -30.0) << mode.name << " cuts something";
            EXPECT_TRUE (identical (exported.audio, render (
                                                        true, [] { return 512; }, false)
                                                        .audio))
                << "repeated";

            // Sizes spread evenly over their logarithm, so that short blocks come as often as long.
            std::uniform_real_distribution<double> logSize (0.0, std::log (8192.0));
            const auto randomSize = [&] { return static_cast<int> (std::exp (logSize (random))); };
            const bool offline = seed % 2 == 1;
            const auto split = render (offline, randomSize, seed == 2);
            const auto what = std::string (mode.name) + ", seed " + std::to_string (seed) +
                              (offline ? ", offline" : ", real time") + (seed == 2 ? ", display open" : "");
            EXPECT_TRUE (identical (split.audio, exported.audio))
                << what << ": largest difference " << largestDifference (split.audio, exported.audio);
            expectSameAnalysis (split, exported, what);
        }
}

// Playback is the export: at real-time pace, at any block size (mixing buffer sizes, odd
// sizes, sizes that change from block to block), with a display open or not, on a machine where
// another thread burns a core, every mode gives the export's samples bit for bit.
TEST (OfflineRender, PlaybackIsTheExport)
{
    std::atomic<bool> busy { true };
    std::thread burner (
        [&busy]
        {
            volatile double x = 1.0;
            while (busy.load (std::memory_order_relaxed))
                x = x * 1.0000001 + 1.0e-9;
        });

    const auto input = material (2 * 48000);
    for (const auto& mode : modeCases())
    {
        const auto exported = renderOffline (mode, input, 512);
        for (const int blockSize : { 64, 2048, 4096, 1000, 0 })
        {
            const bool withDisplay = blockSize == 2048 || blockSize == 0;
            const auto what = std::string (mode.name) + ", blocks of " +
                              (blockSize > 0 ? std::to_string (blockSize) : std::string ("1 .. 4096")) +
                              (withDisplay ? ", display open" : "");
            Renderer playback (mode);
            playback.prepare (false, 4096);
            if (withDisplay)
                playback.processor->displayOpened();
            std::mt19937 random (static_cast<unsigned> (blockSize + 7));
            std::uniform_int_distribution<int> size (1, 4096);
            const auto played = playback.run (input, [&] { return blockSize > 0 ? blockSize : size (random); });
            if (withDisplay)
                playback.processor->displayClosed();

            expectSameAnalysis (played, exported, what);
            EXPECT_TRUE (identical (played.audio, exported.audio)) << what;
        }
    }
    busy = false;
    burner.join();
}

// Two exports in a row are identical, whatever played between them, with or without a new
// prepareToPlay: each starts from a fresh instance's analysis.
TEST (OfflineRender, EveryExportStartsAfresh)
{
    const auto input = material (48000);
    const auto& mode = modeCases().back();
    const auto expected = renderOffline (mode, input, 512);

    Renderer renderer (mode);
    renderer.prepare (true, 512);
    EXPECT_TRUE (identical (renderer.run (input, 512).audio, expected.audio)) << "first export";

    // Playback of other audio.
    juce::AudioBuffer<float> other (2, 48000);
    for (int i = 0; i < 48000; ++i)
        for (int c = 0; c < 2; ++c)
            other.setSample (c, i, 0.5f * std::sin (0.3f * static_cast<float> (i)));
    renderer.processor->setNonRealtime (false);
    renderer.run (other, 480, [] { juce::Thread::sleep (1); });

    renderer.processor->setNonRealtime (true);
    EXPECT_TRUE (identical (renderer.run (input, 512).audio, expected.audio)) << "after playback, no prepare";

    renderer.run (other, 700);
    renderer.prepare (true, 512);
    EXPECT_TRUE (identical (renderer.run (input, 512).audio, expected.audio)) << "after a new prepare";
}

// A prepared or reset instance is a new one: whatever it did before (modes, block sizes,
// parameter changes, a state load, real time and offline, a display open), after prepareToPlay
// or reset it renders what a fresh instance with the same parameters renders.
TEST (OfflineRender, APreparedInstanceIsANewInstance)
{
    const auto input = material (48000);
    const auto& mode = modeCases()[2];
    juce::MemoryBlock modeState;
    Renderer (mode).processor->getStateInformation (modeState);

    enum class Restart
    {
        prepareOffline,
        prepareRealTime,
        reset
    };
    for (const auto restart : { Restart::prepareOffline, Restart::prepareRealTime, Restart::reset })
    {
        Renderer used (modeCases().back());
        std::mt19937 random (static_cast<unsigned> (restart) + 11);
        std::uniform_int_distribution<int> size (1, 3000);
        const auto history = material (2 * 48000);
        used.prepare (false, 4096);
        used.processor->displayOpened();
        used.run (history, [&] { return size (random); }, {},
                  { { 5000, "auto1", 1 }, { 9000, "on1", 1 }, { 30000, "depth0", 3 }, { 60000, "full2", 0 } });
        used.processor->displayClosed();
        used.processor->setStateInformation (modeState.getData(), static_cast<int> (modeState.getSize()));
        used.prepare (true, 1000);
        used.run (history, 1000);
        used.processor->setNonRealtime (false);
        used.run (history, [&] { return size (random); });
        Renderer (modeCases()[1]).processor->getStateInformation (modeState); // other values, then ours again
        used.processor->setStateInformation (modeState.getData(), static_cast<int> (modeState.getSize()));
        Renderer (mode).processor->getStateInformation (modeState);
        used.processor->setStateInformation (modeState.getData(), static_cast<int> (modeState.getSize()));

        const bool offline = restart == Restart::prepareOffline;
        if (restart == Restart::reset)
            used.processor->reset();
        else
            used.prepare (offline, 512);
        Renderer fresh (mode);
        fresh.prepare (offline, 512);
        const auto what = restart == Restart::reset ? "reset" : offline ? "prepared offline" : "prepared for real time";
        const auto expected = fresh.run (input, 512);
        const auto got = used.run (input, 512);
        EXPECT_TRUE (identical (got.audio, expected.audio))
            << what << ": largest difference " << largestDifference (got.audio, expected.audio);
        expectSameAnalysis (got, expected, what);
    }
}

// What only a display shows is handed over and worked out only while one is open, and passes
// over silence that would change nothing are skipped; the sound never depends on either. A render that switches slots
// on, off and between modes, over a stretch of digital silence with every slot off, with an editor opened and closed
// along the way, is bit for bit the render without an editor.
TEST (OfflineRender, AnEditorOpenedAndClosedChangesNothing)
{
    auto input = material (5 * 48000);
    for (int c = 0; c < 2; ++c)
        input.clear (c, 2 * 48000, 3 * 48000 / 2); // blocks 187 .. 328

    bool rested = false, dormant = false;
    const auto render = [&input, &rested, &dormant] (bool withEditor)
    {
        Renderer renderer (modeCases().front());
        renderer.prepare (true, 512);
        auto& processor = *renderer.processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const auto showEditor = [&] (bool show)
        {
            if (! withEditor || show == (editor != nullptr))
                return;
            if (show)
            {
                editor.reset (processor.createEditorIfNeeded());
                KivoEditorInspector { *static_cast<KivoAudioProcessorEditor*> (editor.get()) }.showOnScreen (true);
            }
            else
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        };
        const auto set = [&processor] (const char* id, float value)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };

        const std::map<int, std::function<void()>> schedule {
            { 30, [&] { showEditor (true); } },
            { 60, [&] { set ("on1", 1), set ("deess1", 1); } },
            { 120, [&] { set ("full0", 1); } },
            { 150, [&] { showEditor (false); } },
            { 160, [&] { showEditor (true); } },
            { 175, [&] { set ("on1", 0); } },
            { 250, [&] { set ("on0", 0); } },
            { 340, [&] { set ("on0", 1), set ("on2", 1), set ("auto2", 1); } },
            { 360, [&] { set ("on1", 1), set ("full1", 1), showEditor (false); } },
            { 400, [&] { set ("on0", 0); } },
            { 420, [&] { set ("on0", 1); } },
        };
        int block = 0;
        auto result = renderer.run (input, 512,
                                    [&]
                                    {
                                        if (const auto event = schedule.find (++block); event != schedule.end())
                                            event->second();
                                        const KivoProcessorInspector inspect { processor };
                                        rested = rested || inspect.restingOnSilence();
                                        dormant = dormant || inspect.dormant();
                                    });
        showEditor (false);
        return result;
    };

    const auto unwatched = render (false);
    EXPECT_TRUE (rested) << "the passes over silence were skipped";
    EXPECT_TRUE (dormant) << "with every slot off, the analysis rested";
    const auto watched = render (true);
    EXPECT_TRUE (identical (unwatched.audio, watched.audio));
    expectSameAnalysis (unwatched, watched, "with an editor");
    EXPECT_GT (removedDb (input, unwatched.audio), -30.0) << "the slots cut";
}

// A host that sets up processing with a rate that is no rate: the audio passes through,
// the analysis stays idle, the meters fall to nothing, nothing is read out of range (the
// asan preset runs this too).
TEST (SampleRate, ARateThatIsNoRatePassesTheAudioThrough)
{
    const double inf = std::numeric_limits<double>::infinity();
    const auto input = material (8192);
    for (const double badRate :
         { std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0, 1.0e-30, 1.0, 4000.0, inf, -inf, 1.0e12 })
        for (const bool offline : { false, true })
        {
            Renderer renderer (modeCases().back(), false);
            renderer.prepare (offline, 512);
            renderer.run (input, 512);
            const auto& firstSlot = renderer.processor->getSlotStatus (0);
            ASSERT_GT (firstSlot.gainReductionDb.load(), 0.0f);
            renderer.processor->setNonRealtime (offline);
            renderer.processor->setPlayConfigDetails (2, 2, badRate, 512);
            renderer.processor->prepareToPlay (badRate, 512);

            const KivoProcessorInspector inspect { *renderer.processor };
            const auto out = renderer.run (input, 512, [&] { inspect.pollDisplay(); });
            const auto what = "rate " + std::to_string (badRate) + (offline ? ", offline" : ", real time");
            EXPECT_TRUE (identical (out.audio, input)) << what;
            EXPECT_EQ (out.proposedDepthDb[0], 0.0f) << what;
            EXPECT_EQ (out.deEssLowHz, 4500.0f) << what;
            EXPECT_EQ (inspect.bandTableSampleRate(), 0.0) << what;
            EXPECT_EQ (firstSlot.gainReductionDb.load(), 0.0f) << what;
        }
}
