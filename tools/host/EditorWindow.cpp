/*
 * Shows a plug-in's editor in a plain window for a set time and can take a picture of it from the
 * X server. showEditor runs the message loop on the calling thread while an AudioFeeder thread
 * pushes a test signal through the same instance, so the plug-in is used from two threads at once.
 * prepareX11ForPlugins has to run before that. With audio on, the caller must have prepared the
 * instance to play, as nothing here does.
 */
#include "EditorWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <set>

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
                // Time is cut into steps of 12000 samples, and the third of every three carries
                // the 7 kHz tone: at 48 kHz that is from 0.5 to 0.75 s, then again every 0.75 s.
                // The parts together stay below 0.52.
                const bool burst = (sample / 12000) % 3 == 2;
                const auto v = static_cast<float> (0.2 * std::sin (6.283185307179586 * 180.0 * t) +
                                                   0.05 * std::sin (6.283185307179586 * 2400.0 * t) +
                                                   (burst ? 0.25 * std::sin (6.283185307179586 * 7000.0 * t) : 0.0) +
                                                   0.02 * (random.nextFloat() - 0.5f));
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.setSample (c, i, v);
            }
            plugin.processBlock (buffer, midi);
            // The due time is counted from the start rather than from the previous block, so
            // rounding in the sleeps does not add up. After the first block at 48 kHz it is 512 /
            // 48000 s, about 10.7 ms, after the start.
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
    // An area reaching off the screen is an X error and yields no image, hence the null test.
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
            // The low 24 bits are read as red, green and blue, red highest: 0x336699 gives 51,
            // 102, 153.
            const auto pixel = static_cast<juce::uint32> (XGetPixel (shot, x, y));
            const juce::Colour colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff),
                                       static_cast<juce::uint8> ((pixel >> 8) & 0xff),
                                       static_cast<juce::uint8> (pixel & 0xff));
            image.setPixelAt (x, y, colour);
            // The cap keeps the set small; a full set is reported as "100 or more".
            if (colours.size() < 100)
                colours.insert (colour.getARGB());
        }
    XDestroyImage (shot);
    XCloseDisplay (display);

    // Returns before the old file is deleted, so a blank picture does not replace an earlier one.
    if (colours.size() < 2)
        return "the screenshot is blank: the editor drew nothing";

    // FileOutputStream appends to an existing file, so an old screenshot must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return "cannot write " + file.getFullPathName();
    std::cout << "screenshot: " << area.getWidth() << "x" << area.getHeight() << ", "
              << (colours.size() >= 100 ? juce::String ("100 or more") : juce::String (colours.size()))
              << " colours -> " << file.getFullPathName() << std::endl;
    return {};
}
} // namespace

void prepareX11ForPlugins()
{
    XInitThreads();
    // Xlib's default handler ends the process on an error; the replacement applies to the whole
    // process, plug-ins included.
    XSetErrorHandler (ignoreXError);
}

juce::String showEditor (juce::AudioPluginInstance& instance, double seconds, bool withAudio,
                         const juce::File& screenshot)
{
    if (! instance.hasEditor())
        return "the plug-in has no editor";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in did not create its editor";

    juce::DocumentWindow window (instance.getName(), juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    // Non-owned, as the unique_ptr deletes the editor; true makes the window take the editor's
    // size.
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    std::cout << "editor: " << editor->getWidth() << "x" << editor->getHeight() << std::endl;

    AudioFeeder feeder (instance);
    if (withAudio)
        feeder.startThread();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));

    juce::String error;
    if (screenshot != juce::File())
        error = grabScreen (editor->getScreenBounds(), screenshot);

    // The order matters: the audio ends, the window lets go of the editor, the plug-in is told
    // that it is going, and then it is deleted. JUCE expects editorBeingDeleted before the
    // editor's destructor runs.
    feeder.stopThread (2000);
    window.clearContentComponent();
    instance.editorBeingDeleted (editor.get());
    editor.reset();
    return error;
}
