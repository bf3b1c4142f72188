// A loaded instance that nothing talks to (no audio, no editor) costs its host nothing: no
// thread of the module, ours or JUCE's, wakes up more than once a second.
#include "Vst3ModuleHost.h" // the interfaces' IDs are defined in HostCallbackTest.cpp

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
// Each thread's voluntary context switches (each time it blocked, to be woken later) but the
// calling one's, by thread id. Involuntary ones are left out: a busy machine preempts a thread
// that runs, never one that waits.
std::map<std::string, long long> voluntarySwitchesOfOtherThreads()
{
    std::map<std::string, long long> switches;
    const auto self = std::to_string (gettid());
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        const auto id = task.path().filename().string();
        if (id == self)
            continue;
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                switches[id] = std::stoll (line.substr (line.find (':') + 1));
    }
    return switches;
}
} // namespace

#if defined(__SANITIZE_THREAD__)
#define KIVO_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIVO_UNDER_TSAN 1
#endif
#endif

TEST (IdleInstance, NoThreadOfTheModuleWakesMoreThanOnceASecond)
{
#ifdef KIVO_UNDER_TSAN
    GTEST_SKIP() << "ThreadSanitizer's runtime runs a thread of its own in the process, waking 10 times a second";
#endif
    vst3host::Effect effect (KIVO_VST3_MODULE);
    // A parameter the host sets, as a session that opens does; then nothing changes.
    Steinberg::Vst::ParameterInfo info {};
    ASSERT_EQ (effect.controller->getParameterInfo (0, info), Steinberg::kResultOk);
    ASSERT_EQ (effect.controller->setParamNormalized (info.id, 1.0), Steinberg::kResultOk);
    std::this_thread::sleep_for (std::chrono::milliseconds (300)); // what starting up leaves to do

    constexpr int seconds = 4;
    const auto before = voluntarySwitchesOfOtherThreads();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto after = voluntarySwitchesOfOtherThreads();

    ASSERT_FALSE (after.empty()) << "the module runs threads of its own";
    for (const auto& [id, count] : after)
    {
        const auto earlier = before.find (id);
        const long long woke = count - (earlier != before.end() ? earlier->second : 0);
        std::string name;
        std::ifstream ("/proc/self/task/" + id + "/comm") >> name;
        EXPECT_LE (woke, seconds + 1) << "thread " << id << " (" << name << ")";
    }
}
