/*
 * Puts a processor into one of the compared slot setups, synthesises the audio to play through it,
 * and reads CPU time, context switches and heap use from Linux and glibc. The CPU and context
 * switch readings are running totals, so a measurement is the difference between one taken before
 * the work and one after. No state is kept here between calls.
 */
#include "SessionSetup.h"

#include "KivoProcessorInspector.h"

#include <cmath>
#include <random>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace kivo::bench
{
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

void applySetup (KivoAudioProcessor& processor, Setup setup)
{
    auto& exchange = exchangeOf (processor);
    // Switches are only ever turned on here, so the all-off setups rely on a processor whose slots
    // are already off.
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

juce::AudioBuffer<float> makeMaterial()
{
    constexpr int length = 96000;
    juce::AudioBuffer<float> buffer (2, length);
    // The fixed seed gives every run the same noise, so setups are compared on equal material.
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float white = noise (random);
        const float hiss = white - previous; // a crude high-pass: energy towards the top
        previous = white;
        // Each 0.4 s period opens with 0.1 s of hiss, which makes five bursts in the buffer.
        const bool burst = (i % 19200) < 4800;
        // 1250 Hz completes exactly 2500 cycles in 96000 samples, so the tone has no phase jump
        // where the loop restarts.
        const float v = 0.03f * white + 0.2f * std::sin (6.2831853f * 1250.0f * static_cast<float> (i) / 48000.0f) +
                        (burst ? 0.15f * hiss : 0.0f);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    return buffer;
}

double cpuSecondsOfProcess()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Counts the calling thread alone, so both readings of a difference must come from the same
// thread.
double cpuSecondsOfThisThread()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

namespace
{
template <typename Matches>
ThreadTotals threadTotals (Matches&& matches)
{
    ThreadTotals totals;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        // The kernel ends comm with a newline, which would defeat an exact comparison without the
        // trim.
        if (! matches (task.getChildFile ("comm").loadFileAsString().trim()))
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                totals.wakeUps += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        // The first field of schedstat: nanoseconds on a CPU.
        const auto schedstat = task.getChildFile ("schedstat").loadFileAsString();
        totals.cpuSeconds +=
            1.0e-9 * static_cast<double> (schedstat.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue());
    }
    return totals;
}
} // namespace

// Linux keeps at most 15 characters of a thread name, so a longer `name` matches nothing and gives
// zero totals.
ThreadTotals threadsNamed (const std::string& name)
{
    return threadTotals ([&] (const juce::String& comm) { return comm == juce::String (name); });
}

ThreadTotals threadsNotNamedFrom (const std::string& exceptPrefix)
{
    return threadTotals ([&] (const juce::String& comm) { return ! comm.startsWith (juce::String (exceptPrefix)); });
}

long long heapBytesInUse()
{
    const auto info = mallinfo2();
    // Large blocks that malloc maps separately are missing from uordblks and counted in hblkhd.
    return static_cast<long long> (info.uordblks + info.hblkhd);
}
} // namespace kivo::bench
