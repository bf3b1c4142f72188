// The built VST3 module in a bare host of our own that behaves as Ardour 7.3 does: it holds
// its (non-recursive) process lock around the state calls, and its restartComponent takes
// that lock again. A plug-in that calls back from inside a state call freezes such a host.
#define INIT_CLASS_IID
#include "Vst3ModuleHost.h"
#undef INIT_CLASS_IID

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace Steinberg;

struct LockingHost
{
    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> holdsProcessLock { false };
    std::atomic<int> restartsInsideTheLock { 0 };
    std::atomic<int> valueRestarts { 0 };
    vst3host::ComponentHandler handler;

    LockingHost()
    {
        handler.onRestart = [this] (int32 flags)
        {
            // On the thread that holds the lock, Ardour 7.3 waits for its own lock, for ever.
            // Another thread only waits until the host lets go.
            if (holdsProcessLock.load() && std::this_thread::get_id() == hostThread)
                ++restartsInsideTheLock;
            else if ((flags & Vst::kParamValuesChanged) != 0)
                ++valueRestarts;
        };
    }

    template <typename Call>
    void underProcessLock (Call&& call)
    {
        holdsProcessLock = true;
        call();
        holdsProcessLock = false;
    }

    bool waitForValueRestart() const
    {
        for (int i = 0; i < 500 && valueRestarts.load() == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return valueRestarts.load() > 0;
    }
};
} // namespace

TEST (HostCallbacks, NoneFromInsideAStateOrPresetCall)
{
    LockingHost host;
    vst3host::Effect effect (KIVO_VST3_MODULE);
    ASSERT_EQ (effect.controller->setComponentHandler (&host.handler), kResultOk);

    vst3host::MemoryStream state;
    ASSERT_EQ (effect.component->getState (&state), kResultOk);
    ASSERT_GT (state.bytes.size(), 100u);

    // A preset, as Ardour loads one: the component's state, then the controller's copy.
    for (int load = 0; load < 3; ++load)
    {
        host.valueRestarts = 0;
        host.underProcessLock (
            [&]
            {
                state.position = 0;
                EXPECT_EQ (effect.component->setState (&state), kResultOk);
                state.position = 0;
                EXPECT_EQ (effect.controller->setComponentState (&state), kResultOk);
            });
        EXPECT_EQ (host.restartsInsideTheLock.load(), 0) << "load " << load;
        // The host still learns that every value changed, once its call has returned.
        EXPECT_TRUE (host.waitForValueRestart()) << "load " << load;
    }
}
