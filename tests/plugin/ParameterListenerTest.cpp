// Parameters notify their listeners without a lock (our JUCE patch): host automation on the
// audio thread never waits for a listener coming or going on another thread, and a listener
// that has been removed is not called any more once removeListener has returned.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct CountingListener final : juce::AudioProcessorParameter::Listener
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> removed { false };
    std::atomic<int> callsAfterRemoval { 0 };

    void parameterValueChanged (int, float) override
    {
        ++calls;
        if (removed)
            ++callsAfterRemoval;
    }
    void parameterGestureChanged (int, bool) override {}
};

// Removes itself from inside its own callback.
struct LeavingListener final : juce::AudioProcessorParameter::Listener
{
    juce::AudioProcessorParameter* parameter = nullptr;
    int calls = 0;

    void parameterValueChanged (int, float) override
    {
        ++calls;
        parameter->removeListener (this);
    }
    void parameterGestureChanged (int, bool) override {}
};
} // namespace

TEST (ParameterListeners, ComeAndGoWhileAnotherThreadNotifies)
{
    juce::AudioParameterFloat parameter (juce::ParameterID { "p", 1 }, "P", 0.0f, 1.0f, 0.5f);
    std::atomic<bool> running { true };
    std::thread automation (
        [&]
        {
            float v = 0.0f;
            while (running)
            {
                v = v > 0.9f ? 0.0f : v + 0.01f;
                parameter.setValueNotifyingHost (v);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        CountingListener listener;
        parameter.addListener (&listener);
        while (listener.calls.load() == 0)
            std::this_thread::yield();
        parameter.removeListener (&listener);
        listener.removed = true;
        std::this_thread::yield();
        ASSERT_EQ (listener.callsAfterRemoval.load(), 0) << round;
    }
    running = false;
    automation.join();

    LeavingListener leaving;
    leaving.parameter = &parameter;
    parameter.addListener (&leaving);
    parameter.setValueNotifyingHost (0.25f);
    parameter.setValueNotifyingHost (0.75f);
    EXPECT_EQ (leaving.calls, 1);
}
