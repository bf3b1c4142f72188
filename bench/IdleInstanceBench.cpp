// What a loaded plug-in costs its host while nothing happens: the built VST3 module in a
// bare host of our own (no JUCE on the host's side), one instance created and connected,
// no audio, no editor. Reports the process's CPU time as a share of one core and, for each of
// its threads, how often it woke up (context switches per second) and what it cost.
//
// usage: kivo_idle_bench [MODULE] [--seconds S]
#define INIT_CLASS_IID
#include "Vst3ModuleHost.h"
#undef INIT_CLASS_IID

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (timeval t)
    { return static_cast<double> (t.tv_sec) + 1.0e-6 * static_cast<double> (t.tv_usec); };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

struct ThreadCounts
{
    std::string name;
    long long wakeUps = 0; // context switches: each time the thread woke up to run
    long long cpuNs = 0;   // time on a CPU (the first field of schedstat)
};

// Every thread of the process so far, by thread id.
std::map<std::string, ThreadCounts> threadCounts()
{
    std::map<std::string, ThreadCounts> threads;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        auto& counts = threads[task.path().filename().string()];
        std::ifstream (task.path() / "comm") >> counts.name;
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                counts.wakeUps += std::stoll (line.substr (line.find (':') + 1));
        std::ifstream (task.path() / "schedstat") >> counts.cpuNs;
    }
    return threads;
}
} // namespace

int main (int argc, char** argv)
{
    std::string module = KIVO_VST3_MODULE;
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::stod (argv[++i]);
        else
            module = arg;
    }

    vst3host::Effect effect (module);
    std::this_thread::sleep_for (std::chrono::milliseconds (500)); // let the threads settle

    const double cpuBefore = processCpuSeconds();
    const auto before = threadCounts();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const double cpu = processCpuSeconds() - cpuBefore;
    const auto after = threadCounts();

    long long woke = 0;
    std::printf ("%-8s %-24s %12s %14s\n", "thread", "name", "wake-ups/s", "ns per frame");
    for (const auto& [id, counts] : after)
    {
        const auto earlier = before.find (id);
        const auto base = earlier != before.end() ? earlier->second : ThreadCounts {};
        const long long wakeUps = counts.wakeUps - base.wakeUps;
        woke += wakeUps;
        // At 48 kHz: what the thread costs per frame of a stream that plays meanwhile.
        std::printf ("%-8s %-24s %12.1f %14.2f\n", id.c_str(), counts.name.c_str(),
                     static_cast<double> (wakeUps) / seconds,
                     static_cast<double> (counts.cpuNs - base.cpuNs) / (seconds * 48000.0));
    }
    std::printf ("one idle instance over %.0f s: %.3f %% of a core (%.2f ns per frame at 48 kHz), %.0f wake-ups/s\n",
                 seconds, 100.0 * cpu / seconds, 1.0e9 * cpu / (seconds * 48000.0),
                 static_cast<double> (woke) / seconds);
    return 0;
}
