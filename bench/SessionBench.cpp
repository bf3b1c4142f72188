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

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>

using namespace kivo;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Setup
{
    allOffSilence, // a track with nothing playing: the host still calls processBlock
    allOff,
    fourManual,
    fourDeEss,
    fourFullAuto
};

const char* nameOf (Setup setup)
{
    switch (setup)
    {
    case Setup::allOffSilence:
        return "all off, silence";
    case Setup::allOff:
        return "all slots off";
    case Setup::fourManual:
        return "four manual slots";
    case Setup::fourDeEss:
        return "four De-Ess slots";
    case Setup::fourFullAuto:
        return "four Full Auto slots";
    }
    return "";
}

// User and system time of all threads together, so display threads, feeders and the editor's ticks
// are all in it.
double cpuSecondsOfProcess()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Counts only while the calling thread runs; its sleeps and the work of other threads add nothing.
double cpuSecondsOfThisThread()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// Context switches of the threads named `name`: each time one of them woke up to run.
long long wakeUpsOfThreadsNamed (const char* name)
{
    long long total = 0;
    // Linux lists each live thread of the process here, with its name in comm, followed by a line
    // break that trim removes. A thread that has ended drops out with its count, so two readings
    // can be subtracted only while the same threads live.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return total;
}

// Two seconds of material, looped: noise, a steady resonance and bursts of hiss.
juce::AudioBuffer<float> makeMaterial()
{
    constexpr int length = 96000;
    juce::AudioBuffer<float> buffer (2, length);
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float white = noise (random);
        const float hiss = white - previous; // a crude high-pass: energy towards the top
        previous = white;
        // At 48 kHz this is a burst of 100 ms at the start of every 400 ms.
        const bool burst = (i % 19200) < 4800;
        const float v = 0.03f * white + 0.2f * std::sin (6.2831853f * 1250.0f * static_cast<float> (i) / 48000.0f) +
                        (burst ? 0.15f * hiss : 0.0f);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return buffer;
}

// Manual slots are switched on with neither De-Ess nor Full Auto set. The two all-off setups are
// alike here; the silent one differs only in the feeder, which clears its blocks.
void applySetup (KivoAudioProcessor& processor, Setup setup)
{
    auto& exchange = exchangeOf (processor);
    if (setup == Setup::allOff || setup == Setup::allOffSilence)
        return;
    for (int s = 0; s < numSlots; ++s)
    {
        exchange.rawParams[s][slotOn]->store (1.0f);
        if (setup == Setup::fourDeEss)
            exchange.rawParams[s][slotDeEss]->store (1.0f);
        if (setup == Setup::fourFullAuto)
            exchange.rawParams[s][slotFullAuto]->store (1.0f);
    }
}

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

// Starts one feeder per instance, lets them run for a second, measures, then joins them before
// anything they refer to goes away. The calling thread acts as the message thread and ticks the
// editor. Needs at least one instance, for front() and for the division at the end.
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

    // This thread alone sets the two flags; each feeder looks at them once per block.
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
                // 512 samples last 10666666 ns, rounded down by less than a nanosecond.
                const auto period = std::chrono::nanoseconds (static_cast<long long> (1.0e9 * blockSize / sampleRate));
                auto due = std::chrono::steady_clock::now();
                int pos = 0;
                double inside = 0.0, threadStart = 0.0;
                bool wasMeasuring = false;
                while (running.load())
                {
                    // A feeder sees the switch only when it starts its next block, so its span may
                    // be shifted against the main thread's by about one block.
                    if (measuring.load() != wasMeasuring)
                    {
                        wasMeasuring = ! wasMeasuring;
                        if (wasMeasuring)
                        {
                            // Drops what was added up before the measurement began.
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

                    // CPU time rather than wall time, so a feeder that is pushed off its core
                    // inside processBlock isn't charged for the wait.
                    const double before = cpuSecondsOfThisThread();
                    processor.processBlock (block, midi);
                    inside += cpuSecondsOfThisThread() - before;

                    // The deadline moves on by a fixed period instead of starting from now, so
                    // small delays don't add up. After a late block, sleep_until returns at once
                    // until the feeder has caught up.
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
        // With no editor this is just a sleep in steps of 33 ms. It may overrun by a step, which
        // is why the measured wall time is used below instead of the requested seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (duration);
        while (std::chrono::steady_clock::now() < end)
        {
            tickEditor();
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
    };

    waitTicking (1.0); // every instance prepared and running
    // Wake-ups are read before the CPU clock here and after it at the end, so the cost of walking
    // /proc stays out of the CPU figure.
    const long long wakeUpsBefore = wakeUpsOfThreadsNamed ("KIVO_FFT");
    const double cpuBefore = cpuSecondsOfProcess();
    const auto wallBefore = std::chrono::steady_clock::now();
    measuring.store (true);
    waitTicking (seconds);
    measuring.store (false);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSecondsOfProcess() - cpuBefore;
    const long long wakeUps = wakeUpsOfThreadsNamed ("KIVO_FFT") - wakeUpsBefore;
    // Without this pause a feeder could see running turn false before it notices the end of
    // measuring, and its sums would stay 0.
    waitTicking (0.1); // the feeders store their sums
    running.store (false);
    for (auto& feeder : feeders)
        feeder.join();

    double inside = 0.0, feeding = 0.0;
    for (auto& instance : instances)
    {
        inside += instance->insideProcessSeconds.load();
        // The feeder's whole CPU time less its processBlock part leaves the host's share, which is
        // taken off below.
        feeding += instance->feederSeconds.load() - instance->insideProcessSeconds.load();
    }
    if (editor != nullptr)
    {
        // The editor has to go before the instances, as it belongs to the first one's processor.
        instances.front()->processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The feeders' own work (copying, sleeping, waking) is the host's, not the instance's.
    const double perInstance = 100.0 / (wall * numInstances);
    // With 8 instances over 5 s the factor is 100 / 40 = 2.5, so 0.4 s of CPU is 1 % each. The
    // ticks of an open editor are in cpu too and are spread over all instances.
    return { (cpu - feeding) * perInstance, inside * perInstance,
             static_cast<double> (wakeUps) / (wall * numInstances) };
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first, so it outlives every processor and editor made below.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::vector<int> counts;
    double seconds = 5.0;
    // Options are read in pairs, and --instances may be repeated: each one adds a session size to
    // the table.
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
    // The defaults make 2 x 2 x 5 = 20 sessions of about 6 s each, roughly two minutes in all.
    for (const int count : counts)
        for (const bool editorOpen : { false, true })
            for (const auto setup :
                 { Setup::allOffSilence, Setup::allOff, Setup::fourManual, Setup::fourDeEss, Setup::fourFullAuto })
            {
                const auto r = runSession (count, setup, editorOpen, seconds, material);
                std::printf ("%-10d %-22s %-12s %12.3f %14.3f %14.1f\n", count, nameOf (setup),
                             editorOpen ? "one open" : "closed", r.instancePercent, r.processPercent,
                             r.wakeUpsPerSecond);
                // Shows each row as soon as it is measured, even when the output goes to a pipe or
                // file.
                std::fflush (stdout);
            }
    return 0;
}
