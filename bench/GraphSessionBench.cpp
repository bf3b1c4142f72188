// A DAW's audio graph: N instances of the plug-in (its own code, as the bundle holds it),
// called in turn by one or two graph threads once per 512-sample block at playback pace
// (48 kHz stereo), with the caches disturbed before every call as the other plug-ins of a
// session disturb them: the thread streams through `--disturb-kb` of a large buffer. The
// host's message thread runs the plug-ins' timers meanwhile. Reports per instance: ns per
// frame of the calling thread inside processBlock (mean, median, 99th percentile), the heap
// memory it holds, and the CPU (ns per frame) and wake-ups per second of every other thread.
//
// usage: kivo_graph_bench [--instances N ...] [--threads T] [--seconds S] [--disturb-kb K]
//                         [--setup NAME] [--unpaced --blocks B]
// NAME: silence, off, manual, deess, fullauto. --unpaced calls each instance B times as fast
// as it can (for a cache simulator: bench/working-set.sh).
#include "SessionSetup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

using namespace kivo;
using namespace kivo::bench;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* benchThreadPrefix = "bench-"; // the host's threads, not the plug-in's

struct Options
{
    std::vector<int> instanceCounts;
    int threads = 1;
    double seconds = 5.0;
    int disturbKb = 1024;
    std::vector<Setup> setups;
    bool paced = true;
    int blocks = 200;
};

// What the other plug-ins of a session leave in the caches: a read and a write of every
// line of the next `bytes` of a buffer much larger than the last level of cache.
class CacheDisturber
{
public:
    explicit CacheDisturber (int disturbKb) : bytesPerCall (static_cast<size_t> (disturbKb) * 1024) {}

    void disturb() noexcept
    {
        for (size_t done = 0; done < bytesPerCall; done += 64)
        {
            buffer[position] += 1;
            position = (position + 64) % buffer.size();
        }
    }

private:
    size_t bytesPerCall;
    std::vector<unsigned char> buffer = std::vector<unsigned char> (size_t { 256 } << 20, 0);
    size_t position = 0;
};

struct Instance
{
    KivoAudioProcessor processor;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    int position = 0;

    void copyNextBlock (const juce::AudioBuffer<float>& material, bool silent)
    {
        if (silent)
        {
            block.clear();
            return;
        }
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, material, c, position, blockSize);
        position = (position + blockSize) % (material.getNumSamples() - blockSize);
    }
};

struct Timings
{
    std::vector<double> nsPerFrame; // one per processBlock call while measuring
    double graphCpuSeconds = 0.0;   // the graph threads' CPU while measuring, disturbing included
};

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto index = static_cast<size_t> (fraction * static_cast<double> (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (index), values.end());
    return values[index];
}

double mean (const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double> (values.size());
}

// The cost of reading the thread's CPU clock twice, taken off every call's time.
double clockPairSeconds()
{
    constexpr int rounds = 2000;
    const double start = cpuSecondsOfThisThread();
    for (int i = 0; i < rounds; ++i)
        cpuSecondsOfThisThread();
    return 2.0 * (cpuSecondsOfThisThread() - start) / rounds;
}

// Runs the session on `threads` graph threads; returns when `stop` says so. Calls made while
// `measuring` is set are timed into `timings` (one per thread).
void runGraph (std::vector<std::unique_ptr<Instance>>& instances, const Options& options, Setup setup,
               const juce::AudioBuffer<float>& material, std::atomic<bool>& stop, std::atomic<bool>& measuring,
               std::vector<Timings>& timings)
{
    const bool silent = setup == Setup::allOffSilence;
    const double clockCost = clockPairSeconds();
    std::vector<std::thread> graphThreads;
    for (int t = 0; t < options.threads; ++t)
        graphThreads.emplace_back (
            [&, t]
            {
                pthread_setname_np (pthread_self(), "bench-graph");
                CacheDisturber disturber (options.disturbKb);
                auto& mine = timings[static_cast<size_t> (t)];
                const auto period = std::chrono::nanoseconds (static_cast<long long> (1.0e9 * blockSize / sampleRate));
                auto due = std::chrono::steady_clock::now();
                double measureStart = 0.0;
                bool wasMeasuring = false;
                for (int cycle = 0; ! stop.load(); ++cycle)
                {
                    if (measuring.load() != wasMeasuring)
                    {
                        wasMeasuring = ! wasMeasuring;
                        if (wasMeasuring)
                            measureStart = cpuSecondsOfThisThread();
                        else
                            mine.graphCpuSeconds = cpuSecondsOfThisThread() - measureStart;
                    }
                    for (size_t i = static_cast<size_t> (t); i < instances.size();
                         i += static_cast<size_t> (options.threads))
                    {
                        auto& instance = *instances[i];
                        disturber.disturb();
                        instance.copyNextBlock (material, silent);
                        const double before = cpuSecondsOfThisThread();
                        instance.processor.processBlock (instance.block, instance.midi);
                        const double inside = cpuSecondsOfThisThread() - before - clockCost;
                        if (wasMeasuring)
                            mine.nsPerFrame.push_back (1.0e9 * std::max (0.0, inside) / blockSize);
                    }
                    if (! options.paced)
                    {
                        if (cycle + 1 == options.blocks)
                            stop.store (true);
                        continue;
                    }
                    due += period;
                    std::this_thread::sleep_until (due);
                }
            });

    if (options.paced)
    {
        const auto sleep = [] (double seconds)
        { std::this_thread::sleep_for (std::chrono::duration<double> (seconds)); };
        sleep (1.0); // every instance running, its caches as the session leaves them
        measuring.store (true);
        sleep (options.seconds);
        measuring.store (false);
        sleep (0.1); // the graph threads store their sums
        stop.store (true);
    }
    else
    {
        measuring.store (true);
    }
    for (auto& thread : graphThreads)
        thread.join();
}

void runSession (int numInstances, Setup setup, const Options& options, const juce::AudioBuffer<float>& material)
{
    const long long heapBefore = heapBytesInUse();
    std::vector<std::unique_ptr<Instance>> instances;
    for (int n = 0; n < numInstances; ++n)
    {
        instances.push_back (std::make_unique<Instance>());
        auto& processor = instances.back()->processor;
        applySetup (processor, setup);
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }
    const long long heapPerInstance = (heapBytesInUse() - heapBefore) / std::max (1, numInstances);

    std::atomic<bool> stop { false }, measuring { false };
    std::vector<Timings> timings (static_cast<size_t> (options.threads));
    const auto othersBefore = threadsNotNamedFrom (benchThreadPrefix);
    const auto wallBefore = std::chrono::steady_clock::now();
    runGraph (instances, options, setup, material, stop, measuring, timings);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    const auto othersAfter = threadsNotNamedFrom (benchThreadPrefix);

    std::vector<double> all;
    double graphCpu = 0.0;
    for (const auto& t : timings)
    {
        all.insert (all.end(), t.nsPerFrame.begin(), t.nsPerFrame.end());
        graphCpu += t.graphCpuSeconds;
    }
    // Every other thread over the whole run (start-up and the last blocks included), per
    // instance: as ns per frame of the instance's stream, and wake-ups per second.
    const double framesPerInstance = wall * sampleRate;
    const double othersNsPerFrame =
        1.0e9 * (othersAfter.cpuSeconds - othersBefore.cpuSeconds) / (framesPerInstance * numInstances);
    const double othersWakeUps =
        static_cast<double> (othersAfter.wakeUps - othersBefore.wakeUps) / (wall * numInstances);

    std::printf ("%-9d %-7d %-22s %9.1f %9.1f %9.1f %11.0f %11.2f %11.2f %11.1f\n", numInstances, options.threads,
                 nameOf (setup), mean (all), percentile (all, 0.5), percentile (all, 0.99),
                 static_cast<double> (heapPerInstance) / 1024.0, othersNsPerFrame, othersWakeUps,
                 options.paced ? 100.0 * graphCpu / (wall * options.threads) : 0.0);
    std::fflush (stdout);
}

Setup setupNamed (const std::string& name)
{
    if (name == "silence")
        return Setup::allOffSilence;
    if (name == "off")
        return Setup::allOff;
    if (name == "manual")
        return Setup::fourManual;
    if (name == "deess")
        return Setup::fourDeEss;
    if (name == "fullauto")
        return Setup::fourFullAuto;
    std::fprintf (stderr, "kivo_graph_bench: no setup '%s'\n", name.c_str());
    std::exit (2);
}

Options readOptions (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--instances" && hasValue)
            options.instanceCounts.push_back (std::atoi (argv[++i]));
        else if (arg == "--threads" && hasValue)
            options.threads = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (arg == "--disturb-kb" && hasValue)
            options.disturbKb = std::max (0, std::atoi (argv[++i]));
        else if (arg == "--setup" && hasValue)
            options.setups.push_back (setupNamed (argv[++i]));
        else if (arg == "--blocks" && hasValue)
            options.blocks = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--unpaced")
            options.paced = false;
        else
        {
            std::fprintf (stderr, "kivo_graph_bench: unknown option '%s'\n", arg.c_str());
            std::exit (2);
        }
    }
    if (options.instanceCounts.empty())
        options.instanceCounts = { 8, 40 };
    if (options.setups.empty())
        options.setups.assign (std::begin (allSetups), std::end (allSetups));
    return options;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = readOptions (argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The sessions run on a thread of the bench's; this one is the host's message thread, where
    // the plug-ins' timers run meanwhile.
    std::thread control (
        [&options]
        {
            pthread_setname_np (pthread_self(), "bench-control");
            const auto material = makeMaterial();
            std::printf ("48 kHz stereo, 512-sample blocks, %d KB streamed before each call; per instance:\n",
                         options.disturbKb);
            std::printf ("%-9s %-7s %-22s %9s %9s %9s %11s %11s %11s %11s\n", "instances", "threads", "slots",
                         "mean ns", "median", "p99", "heap KB", "others ns", "others wk/s", "graph cpu%");
            for (const int count : options.instanceCounts)
                for (const auto setup : options.setups)
                    runSession (count, setup, options, material);
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    control.join();
    return 0;
}
