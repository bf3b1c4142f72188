// A mixing session: N instances of the plug-in (its own code, as the bundle holds it), each
// fed 48 kHz stereo in 512-sample blocks at playback pace from a thread of its own, as a
// DAW's audio threads do. Reports per instance: the CPU of the whole instance (its
// processBlock calls, its display thread and its wake-ups), the part inside processBlock,
// and how often its display thread ("KIVO_FFT") wakes up. With "one editor open", the first instance
// has an editor whose timer ticks at 30 Hz on the message thread (painting is left out:
// kivo_bench's editor cases measure it).
//
// usage: kivo_session_bench [--instances N ...] [--seconds S]
#include "KivoEditorInspector.h"
#include "KivoProcessorInspector.h"
#include "PluginProcessor.h"
#include "SessionSetup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kivo;
using namespace kivo::bench;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The feeder thread writes the two sums and runSession reads them after joining it. Instances are
// held by pointer because atomics can't be moved and the feeders keep references to them.
struct Instance
{
    KivoAudioProcessor processor;
    std::atomic<double> insideProcessSeconds { 0.0 };
    std::atomic<double> feederSeconds { 0.0 };
};

// The percentages are shares of one core, and all three figures are averages per instance.
struct Result
{
    double instancePercent, processPercent, wakeUpsPerSecond;
};

Result runSession (int numInstances, Setup setup, bool editorOpen, double seconds,
                   const juce::AudioBuffer<float>& material)
{
    std::vector<std::unique_ptr<Instance>> instances;
    for (int n = 0; n < numInstances; ++n)
    {
        instances.push_back (std::make_unique<Instance>());
        applySetup (instances.back()->processor, setup);
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (editorOpen)
    {
        editor.reset (instances.front()->processor.createEditorIfNeeded());
        KivoEditorInspector { *static_cast<KivoAudioProcessorEditor*> (editor.get()) }.showOnScreen (true);
    }

    std::atomic<bool> running { true };
    std::atomic<bool> measuring { false };
    std::vector<std::thread> feeders;
    for (auto& instance : instances)
        feeders.emplace_back (
            [&running, &measuring, &material, &inst = *instance, silent = setup == Setup::allOffSilence]
            {
                auto& processor = inst.processor;
                processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
                processor.prepareToPlay (sampleRate, blockSize);
                juce::AudioBuffer<float> block (2, blockSize);
                juce::MidiBuffer midi;
                const auto period = std::chrono::nanoseconds (static_cast<long long> (1.0e9 * blockSize / sampleRate));
                auto due = std::chrono::steady_clock::now();
                int pos = 0;
                double inside = 0.0, threadStart = 0.0;
                bool wasMeasuring = false;
                while (running.load())
                {
                    if (measuring.load() != wasMeasuring)
                    {
                        wasMeasuring = ! wasMeasuring;
                        if (wasMeasuring)
                        {
                            inside = 0.0;
                            threadStart = cpuSecondsOfThisThread();
                        }
                        else
                        {
                            inst.insideProcessSeconds.store (inside);
                            inst.feederSeconds.store (cpuSecondsOfThisThread() - threadStart);
                        }
                    }
                    for (int c = 0; c < 2; ++c)
                        block.copyFrom (c, 0, material, c, pos, blockSize);
                    if (silent)
                        block.clear();
                    pos = (pos + blockSize) % (material.getNumSamples() - blockSize);

                    const double before = cpuSecondsOfThisThread();
                    processor.processBlock (block, midi);
                    inside += cpuSecondsOfThisThread() - before;

                    due += period;
                    std::this_thread::sleep_until (due);
                }
            });

    const auto tickEditor = [&editor]
    {
        if (editor != nullptr)
            KivoEditorInspector { *static_cast<KivoAudioProcessorEditor*> (editor.get()) }.tick();
    };
    const auto waitTicking = [&] (double duration)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (duration);
        while (std::chrono::steady_clock::now() < end)
        {
            tickEditor();
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
    };

    waitTicking (1.0); // every instance prepared and running
    const long long wakeUpsBefore = threadsNamed ("KIVO_FFT").wakeUps;
    const double cpuBefore = cpuSecondsOfProcess();
    const auto wallBefore = std::chrono::steady_clock::now();
    measuring.store (true);
    waitTicking (seconds);
    measuring.store (false);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSecondsOfProcess() - cpuBefore;
    const long long wakeUps = threadsNamed ("KIVO_FFT").wakeUps - wakeUpsBefore;
    waitTicking (0.1); // the feeders store their sums
    running.store (false);
    for (auto& feeder : feeders)
        feeder.join();

    double inside = 0.0, feeding = 0.0;
    for (auto& instance : instances)
    {
        inside += instance->insideProcessSeconds.load();
        feeding += instance->feederSeconds.load() - instance->insideProcessSeconds.load();
    }
    if (editor != nullptr)
    {
        instances.front()->processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The feeders' own work (copying, sleeping, waking) is the host's, not the instance's.
    const double perInstance = 100.0 / (wall * numInstances);
    return { (cpu - feeding) * perInstance, inside * perInstance,
             static_cast<double> (wakeUps) / (wall * numInstances) };
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::vector<int> counts;
    double seconds = 5.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--instances") == 0)
            counts.push_back (std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
    }
    if (counts.empty())
        counts = { 8, 32 };

    const auto material = makeMaterial();
    std::printf ("%-10s %-22s %-12s %12s %14s %14s\n", "instances", "slots", "editor", "instance %", "processBlock %",
                 "wake-ups/s");
    for (const int count : counts)
        for (const bool editorOpen : { false, true })
            for (const auto setup : allSetups)
            {
                const auto r = runSession (count, setup, editorOpen, seconds, material);
                std::printf ("%-10d %-22s %-12s %12.3f %14.3f %14.1f\n", count, nameOf (setup),
                             editorOpen ? "one open" : "closed", r.instancePercent, r.processPercent,
                             r.wakeUpsPerSecond);
                std::fflush (stdout);
            }
    return 0;
}
