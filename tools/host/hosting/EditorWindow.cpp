#include "hosting/EditorWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h> // the server's resource mask: which client made a window
#undef KeyPress      // X's event type, not juce::KeyPress

#include <atomic>
#include <set>
#include <thread>

#include <sys/resource.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; } // a plug-in's X mistakes must not end the host

// Plays a quiet signal with some hiss bursts through the plug-in at the pace of playback.
class AudioFeeder final : public juce::Thread
{
public:
    explicit AudioFeeder (juce::AudioPluginInstance& p) : juce::Thread ("kivo-host audio"), plugin (p) {}

    void run() override
    {
        constexpr int blockSize = 512;
        const double rate = plugin.getSampleRate() > 0 ? plugin.getSampleRate() : 48000.0;
        juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        juce::int64 sample = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const double t = static_cast<double> (sample) / rate;
                const bool burst = (sample / 12000) % 3 == 2;
                const auto v = static_cast<float> (0.2 * std::sin (6.283185307179586 * 180.0 * t) +
                                                   0.05 * std::sin (6.283185307179586 * 2400.0 * t) +
                                                   (burst ? 0.25 * std::sin (6.283185307179586 * 7000.0 * t) : 0.0) +
                                                   0.02 * (random.nextFloat() - 0.5f));
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.setSample (c, i, v);
            }
            plugin.processBlock (buffer, midi);
            const double due = start + 1000.0 * static_cast<double> (sample) / rate;
            const double wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep (static_cast<int> (wait));
        }
    }

private:
    juce::AudioPluginInstance& plugin;
};

// What the X server shows in the window's area: the plug-in draws into its own embedded X
// window, which a snapshot of the host's component would miss.
juce::String grabScreen (juce::Rectangle<int> area, const juce::File& file)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return "no X display for the screenshot";
    XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              static_cast<unsigned> (area.getWidth()), static_cast<unsigned> (area.getHeight()),
                              AllPlanes, ZPixmap);
    if (shot == nullptr)
    {
        XCloseDisplay (display);
        return "the X server gave no image of the window";
    }

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    std::set<juce::uint32> colours;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = static_cast<juce::uint32> (XGetPixel (shot, x, y));
            const juce::Colour colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff),
                                       static_cast<juce::uint8> ((pixel >> 8) & 0xff),
                                       static_cast<juce::uint8> (pixel & 0xff));
            image.setPixelAt (x, y, colour);
            if (colours.size() < 100)
                colours.insert (colour.getARGB());
        }
    XDestroyImage (shot);
    XCloseDisplay (display);

    if (colours.size() < 2)
        return "the screenshot is blank: the editor drew nothing";

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return "cannot write " + file.getFullPathName();
    std::cout << "screenshot: " << area.getWidth() << "x" << area.getHeight() << ", "
              << (colours.size() >= 100 ? juce::String ("100 or more") : juce::String (colours.size()))
              << " colours -> " << file.getFullPathName() << std::endl;
    return {};
}

// The host's window, which counts the keys that reach it.
class HostWindow final : public juce::DocumentWindow
{
public:
    // Shows `editor` at the top left of the screen, without a title bar.
    HostWindow (const juce::String& name, juce::Component& editor)
        : juce::DocumentWindow (name, juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    bool keyPressed (const juce::KeyPress&) override
    {
        ++keysReceived;
        return true;
    }

    int keysReceived = 0;
};

// How busy the process is: CPU time and context switches, of all threads and of the
// plug-in's analyzer thread.
struct Activity
{
    double cpuSeconds = 0.0;
    long long wakeUps = 0;
    long long analyzerWakeUps = 0;

    static Activity now()
    {
        Activity a;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const bool analyzer = task.getChildFile ("comm").loadFileAsString().trim() == "KIVO_FFT";
            juce::StringArray lines;
            task.getChildFile ("status").readLines (lines);
            for (const auto& line : lines)
                if (line.startsWith ("voluntary_ctxt_switches:") || line.startsWith ("nonvoluntary_ctxt_switches:"))
                {
                    const auto n = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
                    a.wakeUps += n;
                    a.analyzerWakeUps += analyzer ? n : 0;
                }
        }
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        a.cpuSeconds = static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1.0e-6 * static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        return a;
    }
};

// The process's activity over `ms` of dispatching messages, as a line of text.
juce::String measureActivity (int ms)
{
    const auto before = Activity::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    const auto after = Activity::now();
    const double seconds = ms / 1000.0;
    return juce::String (100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds, 2) + " % of a core, " +
           juce::String (static_cast<double> (after.wakeUps - before.wakeUps) / seconds, 0) + " wake-ups/s (analyzer " +
           juce::String (static_cast<double> (after.analyzerWakeUps - before.analyzerWakeUps) / seconds, 0) + ")";
}

// A user at the X server's real mouse and keyboard (XTEST), acting on an editor in the host's
// window.
class UserAtTheScreen
{
public:
    UserAtTheScreen (HostWindow& w, juce::Component& e) : window (w), editor (e), display (XOpenDisplay (nullptr))
    {
        if (auto* connection = xcb_connect (nullptr, nullptr); connection != nullptr)
        {
            if (xcb_connection_has_error (connection) == 0)
                resourceMask = xcb_get_setup (connection)->resource_id_mask;
            xcb_disconnect (connection);
        }
    }
    ~UserAtTheScreen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    juce::String check() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (display == nullptr)
            return "no X display for the mouse and keyboard";
        if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            return "the X server cannot simulate input (XTEST)";
        return {};
    }

    // Does the step, then tells where the keyboard went; only a keyboard left with the host is
    // tried with a key (a key would type into an open value box).
    void perform (const EditorStep& step, int number)
    {
        if (number == 1)
            hostFocus = focusWindow();
        if (step.kind == EditorStep::Kind::resize)
        {
            editor.setSize (step.width, juce::roundToInt (step.width * defaultHeight / defaultWidth));
            pump (500);
        }
        else
        {
            const bool wasTyping = ! hostHasKeyboard();
            click (step.position);
            if (wasTyping) // a click elsewhere closes an open value box
                waitUntil ([this] { return hostHasKeyboard(); });
            if (step.kind == EditorStep::Kind::open)
                waitUntil ([this] { return ! hostHasKeyboard(); });
            if (step.kind == EditorStep::Kind::type || step.kind == EditorStep::Kind::cancel)
            {
                // Typed once the edit box has the keyboard, however slow the plug-in is to open it.
                waitUntil ([this] { return ! hostHasKeyboard(); });
                for (auto c : step.text)
                    press (keysymFor (c));
                press (step.kind == EditorStep::Kind::type ? XK_Return : XK_Escape);
                waitUntil ([this] { return hostHasKeyboard(); });
            }
        }

        const bool hostKeepsFocus = hostHasKeyboard();
        std::cout << "step " << number << ", " << step.description << " (editor " << editor.getWidth() << " wide)"
                  << ": keyboard with the " << (hostKeepsFocus ? "host" : "plug-in");
        if (hostKeepsFocus)
        {
            const int keysBefore = window.keysReceived;
            press (XK_space);
            waitUntil ([this, keysBefore] { return window.keysReceived > keysBefore; });
            std::cout << "; a key over the editor " << (window.keysReceived > keysBefore ? "reached" : "did not reach")
                      << " the host";
        }
        std::cout << std::endl;
    }

private:
    static constexpr double defaultWidth = 936.0; // the layout that step positions refer to
    static constexpr double defaultHeight = 558.0;

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Dispatches messages until `isDone` (at most a few seconds, for slow builds): what is
    // awaited is a state, not a time.
    static void waitUntil (const std::function<bool()>& isDone)
    {
        for (int i = 0; i < 100 && ! isDone(); ++i)
            pump (50);
    }

    bool hostHasKeyboard() const { return sameClient (focusWindow(), hostFocus); }

    ::Window focusWindow() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus;
    }

    // Whether two windows belong to the same X client (the host's JUCE may move the keyboard
    // between its own windows, as its LV2 embedding does).
    bool sameClient (::Window a, ::Window b) const { return (a & ~resourceMask) == (b & ~resourceMask); }

    static KeySym keysymFor (juce::juce_wchar c)
    {
        switch (c)
        {
        case '.':
            return XK_period;
        case '-':
            return XK_minus;
        case '+':
            return XK_plus;
        default:
            return XStringToKeysym (juce::String::charToString (c).toRawUTF8());
        }
    }

    void click (juce::Point<int> position)
    {
        const double scale = editor.getWidth() / defaultWidth;
        const auto onScreen = editor.localPointToGlobal (
            juce::Point<int> (juce::roundToInt (position.x * scale), juce::roundToInt (position.y * scale)));
        XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, 20);
        XSync (display, False);
        pump (300);
    }

    void press (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        const bool shifted = key == XK_plus;
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, 10);
        if (shifted)
            XTestFakeKeyEvent (display, shift, False, 10);
        XSync (display, False);
        pump (50);
    }

    HostWindow& window;
    juce::Component& editor;
    Display* display;
    ::Window resourceMask = 0; // the same for every client of a server
    ::Window hostFocus = 0;
};

juce::String performSteps (HostWindow& window, juce::Component& editor, const std::vector<EditorStep>& steps)
{
    UserAtTheScreen user (window, editor);
    if (const auto error = user.check(); error.isNotEmpty())
        return error;
    for (size_t i = 0; i < steps.size(); ++i)
        user.perform (steps[i], static_cast<int> (i) + 1);
    return {};
}
} // namespace

void prepareX11ForPlugins()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

juce::String showEditor (juce::AudioPluginInstance& instance, const EditorSession& session)
{
    if (! instance.hasEditor())
        return "the plug-in has no editor";

    AudioFeeder feeder (instance);
    if (session.withAudio)
        feeder.startThread();

    // Opened and closed again as a user flipping through a session's plug-ins would, with the
    // audio playing on; the checks run on the last opening.
    const int openings = std::max (1, session.openings);
    const int msPerOpening = std::max (1, static_cast<int> (session.seconds * 1000.0) / openings);
    juce::String error;
    for (int opening = 1; opening <= openings && error.isEmpty(); ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
        {
            error = "the plug-in did not create its editor";
            break;
        }

        HostWindow window (instance.getName(), *editor);
        if (opening == 1)
            std::cout << "editor: " << editor->getWidth() << "x" << editor->getHeight() << std::endl;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (msPerOpening);

        if (opening == openings)
        {
            if (! session.steps.empty())
                error = performSteps (window, *editor, session.steps);
            if (session.screenshot != juce::File() && error.isEmpty())
                error = grabScreen (editor->getScreenBounds(), session.screenshot);
            if (session.hiddenSeconds > 0.0 && error.isEmpty())
            {
                const int ms = static_cast<int> (session.hiddenSeconds * 1000.0);
                std::cout << "editor shown: " << measureActivity (ms) << std::endl;
                window.setVisible (false);
                // JUCE leaves the unmap in Xlib's buffer; a round trip (here the pointer's
                // position) sends it to the server at once, as a toolkit's event loop would.
                juce::Desktop::getInstance().getMousePosition();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the editor learns of it
                std::cout << "editor hidden: " << measureActivity (ms) << std::endl;
                window.setVisible (true);
            }
        }

        window.clearContentComponent();
        instance.editorBeingDeleted (editor.get());
    }
    if (openings > 1 && error.isEmpty())
        std::cout << "editor opened and closed " << openings << " times" << std::endl;

    feeder.stopThread (2000);
    return error;
}

juce::String runWithEditorOpen (juce::AudioPluginInstance& instance, const std::function<void()>& work)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in did not create its editor";

    HostWindow window (instance.getName(), *editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // on screen before the work starts

    std::atomic<bool> done { false };
    std::thread worker (
        [&]
        {
            work();
            done = true;
        });
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    worker.join();

    window.clearContentComponent();
    instance.editorBeingDeleted (editor.get());
    return {};
}
