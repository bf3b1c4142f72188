// What a loaded plug-in costs its host while nothing happens: the built VST3 module in a
// bare host of our own (no JUCE on the host's side), one instance created and connected,
// no audio, no editor. Reports the process's CPU time as a share of one core and how often
// its threads woke up (context switches per second).
//
// usage: kivo_idle_bench [MODULE] [--seconds S]
#define INIT_CLASS_IID
#include "Vst3ModuleHost.h"
#undef INIT_CLASS_IID

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Context switches of every thread of the process so far.
long long wakeUps()
{
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll (line.substr (line.find (':') + 1));
    }
    return total;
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
    const long long wakeUpsBefore = wakeUps();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const double cpu = processCpuSeconds() - cpuBefore;
    const long long woke = wakeUps() - wakeUpsBefore;

    std::printf ("one idle instance over %.0f s: %.3f %% of a core, %.0f wake-ups/s\n", seconds, 100.0 * cpu / seconds,
                 static_cast<double> (woke) / seconds);
    return 0;
}
