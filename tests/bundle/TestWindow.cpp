/*
 * Opens a connection to an X server, maps a plain window at the screen's origin and drives it with
 * synthetic pointer and key input through the XTEST extension. The constructor leaves the
 * connection and the window in display and window, and the other methods cast display back from
 * void* to issue their requests on it. When no connection opens, click() and type() return false;
 * setVisible() has to be called on an open window.
 */
#include "TestWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>

TestWindow::TestWindow()
{
    // An X server starts afresh when its last client leaves, and refuses connections
    // meanwhile: one connection stays open for the program's life, across tests.
    [[maybe_unused]] static auto* const keepsTheServer = XOpenDisplay (nullptr);

    auto* x = XOpenDisplay (nullptr);
    // Both members keep their null and zero defaults here, so isOpen() is false and the destructor
    // has nothing to free.
    if (x == nullptr)
        return;
    display = x;
    // The atoms a desktop's window manager creates: JUCE looks some of them up without
    // creating them, and sets properties with them.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
        XInternAtom (x, name, False);
    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 1000, 700, 0, 0, 0);
    XMapWindow (x, window);
    XFlush (x);
}

TestWindow::~TestWindow()
{
    if (display == nullptr)
        return;
    auto* x = static_cast<Display*> (display);
    XDestroyWindow (x, window);
    XCloseDisplay (x);
}

bool TestWindow::click (int x, int y) const
{
    auto* d = static_cast<Display*> (display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (d == nullptr || ! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
        return false;
    // Screen -1 is the one the pointer is on. XTEST takes screen coordinates, which match the
    // window's because it was created at 0, 0.
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    // The last argument is a delay in milliseconds: the button is held for 20 ms before its
    // release.
    XTestFakeButtonEvent (d, 1, False, 20);
    // Waits until the server has handled the requests; False keeps the events already queued.
    XSync (d, False);
    return true;
}

void TestWindow::setVisible (bool shouldBeVisible) const
{
    auto* d = static_cast<Display*> (display);
    if (shouldBeVisible)
        XMapWindow (d, window);
    else
        XUnmapWindow (d, window);
    XFlush (d);
}

bool TestWindow::type (const char* text) const
{
    auto* d = static_cast<Display*> (display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (d == nullptr || ! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
        return false;
    const auto press = [d] (KeySym key)
    {
        // A key code stands for a key, and no modifier is held, so a letter's case in the text
        // does not add a Shift press.
        const auto code = XKeysymToKeycode (d, key);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, 10);
    };
    for (const char* c = text; *c != 0; ++c)
    {
        // Letters and digits are their own keysym names, but the full stop is named "period", so
        // it needs its own case.
        const char name[2] { *c, 0 };
        press (*c == '.' ? XK_period : XStringToKeysym (name));
    }
    press (XK_Return);
    XSync (d, False);
    return true;
}
