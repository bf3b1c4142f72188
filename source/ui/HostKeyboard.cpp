#include "HostKeyboard.h"

#if defined(__linux__) || defined(__FreeBSD__)
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <type_traits>

namespace kivo
{
namespace
{
struct Xlib
{
    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    decltype (&XGetInputFocus) getInputFocus = nullptr;
    decltype (&XSetInputFocus) setInputFocus = nullptr;
    decltype (&XQueryTree) queryTree = nullptr;
    decltype (&XFree) free = nullptr;
    decltype (&XSync) sync = nullptr;
    decltype (&XSetErrorHandler) setErrorHandler = nullptr;

    bool loaded() const { return sync != nullptr; }

    static const Xlib& get()
    {
        static const Xlib xlib = []
        {
            Xlib x;
            // The host or the toolkit has it loaded already; this only takes a reference.
            void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (library == nullptr)
                return x;
            const auto find = [library] (auto& function, const char* name)
            { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name)); };
            find (x.openDisplay, "XOpenDisplay");
            find (x.closeDisplay, "XCloseDisplay");
            find (x.getInputFocus, "XGetInputFocus");
            find (x.setInputFocus, "XSetInputFocus");
            find (x.queryTree, "XQueryTree");
            find (x.free, "XFree");
            find (x.sync, "XSync");
            find (x.setErrorHandler, "XSetErrorHandler");
            if (! (x.openDisplay && x.closeDisplay && x.getInputFocus && x.setInputFocus && x.queryTree && x.free &&
                   x.setErrorHandler))
                x.sync = nullptr;
            return x;
        }();
        return xlib;
    }
};

int ignoreError (Display*, XErrorEvent*) { return 0; }

// A connection of our own for the moment it is needed: focus is the server's, whoever asks.
// A window that went away meanwhile is an error the server reports; it must not reach the
// host's handler (toolkits end the process on an error they did not expect), so ours takes
// them while the connection is open. Used on the host's UI thread only, as is its own Xlib.
class Connection
{
public:
    Connection() : xlib (Xlib::get()), display (xlib.loaded() ? xlib.openDisplay (nullptr) : nullptr)
    {
        if (display != nullptr)
            hostHandler = xlib.setErrorHandler (ignoreError);
    }
    ~Connection()
    {
        if (display == nullptr)
            return;
        xlib.sync (display, False); // every error of ours arrives before the host's handler is back
        xlib.setErrorHandler (hostHandler);
        xlib.closeDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool isOpen() const { return display != nullptr; }

    Window focus() const
    {
        Window window = None;
        int revertTo = 0;
        xlib.getInputFocus (display, &window, &revertTo);
        return window;
    }

    bool isWithin (Window window, Window ancestor) const
    {
        while (window != None && window != PointerRoot)
        {
            if (window == ancestor)
                return true;
            Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (xlib.queryTree (display, window, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                xlib.free (children);
            if (parent == root)
                return false;
            window = parent;
        }
        return false;
    }

    void setFocus (Window window) { xlib.setInputFocus (display, window, RevertToParent, CurrentTime); }

private:
    const Xlib& xlib;
    Display* display;
    XErrorHandler hostHandler = nullptr;
};
} // namespace

HostKeyboard::Holder HostKeyboard::holder()
{
    const Connection x;
    if (! x.isOpen())
        return {};
    return { true, static_cast<std::uintptr_t> (x.focus()) };
}

void HostKeyboard::handBack (Holder previous, std::uintptr_t ours)
{
    Connection x;
    if (! previous.known || ours == 0 || ! x.isOpen())
        return;
    if (x.isWithin (x.focus(), static_cast<Window> (ours)))
        x.setFocus (static_cast<Window> (previous.window));
}
} // namespace kivo

#else

namespace kivo
{
HostKeyboard::Holder HostKeyboard::holder() { return {}; }
void HostKeyboard::handBack (Holder, std::uintptr_t) {}
} // namespace kivo

#endif
