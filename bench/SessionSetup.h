#pragma once

#include "PluginProcessor.h"

#include <string>

// What the session benchmarks share: the slot setups they compare, the material they play,
// and the clocks and counters they read.
namespace kivo::bench
{
enum class Setup
{
    allOffSilence, // a track with nothing playing: the host still calls processBlock
    allOff,
    fourManual,
    fourDeEss,
    fourFullAuto
};

inline constexpr Setup allSetups[] = { Setup::allOffSilence, Setup::allOff, Setup::fourManual, Setup::fourDeEss,
                                       Setup::fourFullAuto };

const char* nameOf (Setup setup);
void applySetup (KivoAudioProcessor& processor, Setup setup);

// Two seconds of 48 kHz stereo, looped: noise, a steady resonance and bursts of hiss.
juce::AudioBuffer<float> makeMaterial();

double cpuSecondsOfProcess();
double cpuSecondsOfThisThread();

// Context switches (each time a thread woke up to run) and CPU seconds of this process's
// threads: those named `name`, or every thread whose name does not start with `exceptPrefix`.
struct ThreadTotals
{
    long long wakeUps = 0;
    double cpuSeconds = 0.0;
};
ThreadTotals threadsNamed (const std::string& name);
ThreadTotals threadsNotNamedFrom (const std::string& exceptPrefix);

// The bytes the process has taken from the heap and not given back (glibc's count).
long long heapBytesInUse();
} // namespace kivo::bench
