// How long host automation on the audio thread waits for the editor's thread. Plug-in
// wrappers deliver automation on the audio thread with setValueNotifyingHost, which tells
// the parameter's and the processor's listeners; meanwhile the user moves another control in
// the editor, whose change reaches the host from the message thread through a listener that
// calls into the host (a VST3 performEdit) for as long as the host takes. Where listeners are
// told under a lock, the audio thread waits for that call. Reports the audio thread's time
// inside setValueNotifyingHost while nothing else notifies and while the editor does.
//
// usage: kivo_notify_bench [--host-call-us N] [--seconds S]
#include "PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kivo;
using Clock = std::chrono::steady_clock;

namespace
{
// A host's listener: a change made on the editor's thread goes to the host, which takes its
// time; automation it delivered itself is not told back.
struct HostListener final : juce::AudioProcessorListener
{
    std::thread::id editorThread;
    std::chrono::microseconds hostCall { 100 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (std::this_thread::get_id() != editorThread)
            return;
        const auto until = Clock::now() + hostCall;
        while (Clock::now() < until)
        {
        }
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

struct Waits
{
    double medianUs = 0, p99Us = 0, maxUs = 0;
    size_t count = 0;
};

Waits summarise (std::vector<double> us)
{
    std::sort (us.begin(), us.end());
    if (us.empty())
        return {};
    return { us[us.size() / 2], us[us.size() * 99 / 100], us.back(), us.size() };
}

enum class Editor
{
    idle,
    anotherKnob,
    theSameKnob
};

// The audio thread automates one parameter every 100 µs for `seconds`, while the editor's
// thread moves a knob with gestures, as a user dragging it does.
Waits measure (KivoAudioProcessor& processor, HostListener& host, double seconds, Editor editorUse)
{
    auto* automated = processor.parameters.getParameter ("lo2");
    auto* dragged = processor.parameters.getParameter (editorUse == Editor::theSameKnob ? "lo2" : "hi1");
    const bool editorBusy = editorUse != Editor::idle;
    std::atomic<bool> done { false };

    std::thread editor (
        [&]
        {
            host.editorThread = std::this_thread::get_id();
            float value = 0.0f;
            while (editorBusy && ! done.load())
            {
                dragged->beginChangeGesture();
                for (int i = 0; i < 20 && ! done.load(); ++i)
                    dragged->setValueNotifyingHost (value = value > 0.9f ? 0.0f : value + 0.01f);
                dragged->endChangeGesture();
            }
        });

    std::vector<double> waitsUs;
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);
    float value = 0.0f;
    while (Clock::now() < end)
    {
        const auto start = Clock::now();
        automated->setValueNotifyingHost (value = value > 0.9f ? 0.0f : value + 0.001f);
        waitsUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    done = true;
    editor.join();
    return summarise (std::move (waitsUs));
}
} // namespace

int main (int argc, char** argv)
{
    HostListener host;
    double seconds = 3.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--host-call-us") == 0)
            host.hostCall = std::chrono::microseconds (std::stoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::stod (argv[i + 1]);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    KivoAudioProcessor processor;
    processor.addListener (&host);

    std::printf ("automation on the audio thread, time inside setValueNotifyingHost (host call %d us):\n",
                 (int)host.hostCall.count());
    for (const auto& [editorUse, name] : { std::pair (Editor::idle, "nothing else notifying:"),
                                           std::pair (Editor::anotherKnob, "user moving another knob:"),
                                           std::pair (Editor::theSameKnob, "user moving the same knob:") })
    {
        const auto waits = measure (processor, host, seconds, editorUse);
        std::printf ("  %-28s median %7.2f us  p99 %8.2f us  max %8.2f us  (%zu changes)\n", name, waits.medianUs,
                     waits.p99Us, waits.maxUs, waits.count);
    }
    processor.removeListener (&host);
    return 0;
}
