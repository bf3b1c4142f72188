/*
 * Remembers which X11 window has the keyboard and later gives it back, provided our window still
 * holds it. holder is to be called before our window takes the focus, and its result is passed to
 * handBack afterwards. Each call opens its own short-lived server connection through XCB functions
 * looked up at run time; if the library or the server can't be reached, both do nothing. On
 * platforms other than Linux and FreeBSD they are empty.
 */
#include "HostKeyboard.h"

#if defined(__linux__) || defined(__FreeBSD__)
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <type_traits>

namespace kivo
{
namespace
{
// XCB rather than Xlib: a request's error comes back with its reply, to us, where Xlib hands
// every error to one handler for the whole process (the host's, which may end it).
struct Xcb
{
    // decltype takes just the types from the header, so nothing here has to be linked against
    // libxcb.
    decltype (&xcb_connect) connect = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;
    decltype (&xcb_connection_has_error) hasError = nullptr;
    decltype (&xcb_get_input_focus) getInputFocus = nullptr;
    decltype (&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    decltype (&xcb_set_input_focus_checked) setInputFocus = nullptr;
    decltype (&xcb_request_check) requestCheck = nullptr;
    decltype (&xcb_query_tree) queryTree = nullptr;
    decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;

    // queryTreeReply stands for the whole table: get clears it if any other function is missing,
    // so a partly filled table counts as not loaded.
    bool loaded() const { return queryTreeReply != nullptr; }

    static const Xcb& get()
    {
        static const Xcb xcb = []
        {
            Xcb x;
            // The host's toolkit has it loaded already; this only takes a reference.
            void* library = dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
            // The handle is never closed once opened, as the pointers must stay valid for the life
            // of the process.
            if (library == nullptr)
                return x;
            const auto find = [library] (auto& function, const char* name)
            { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name)); };
            find (x.connect, "xcb_connect");
            find (x.disconnect, "xcb_disconnect");
            find (x.hasError, "xcb_connection_has_error");
            find (x.getInputFocus, "xcb_get_input_focus");
            find (x.getInputFocusReply, "xcb_get_input_focus_reply");
            find (x.setInputFocus, "xcb_set_input_focus_checked");
            find (x.requestCheck, "xcb_request_check");
            find (x.queryTree, "xcb_query_tree");
            find (x.queryTreeReply, "xcb_query_tree_reply");
            if (! (x.connect && x.disconnect && x.hasError && x.getInputFocus && x.getInputFocusReply &&
                   x.setInputFocus && x.requestCheck && x.queryTree))
                x.queryTreeReply = nullptr;
            return x;
        }();
        return xcb;
    }
};

// A connection of our own for the moment it is needed: the focus is the server's, whoever asks.
class Connection
{
public:
    Connection() : xcb (Xcb::get())
    {
        if (! xcb.loaded())
            return;
        connection = xcb.connect (nullptr, nullptr);
        // xcb_connect reports failure through a connection in an error state rather than null, and
        // that object must still be disconnected to free it.
        if (connection != nullptr && xcb.hasError (connection) != 0)
        {
            xcb.disconnect (connection);
            connection = nullptr;
        }
    }
    ~Connection()
    {
        if (connection != nullptr)
            xcb.disconnect (connection);
    }
    // A copy would disconnect the same connection a second time.
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool isOpen() const { return connection != nullptr; }

    xcb_window_t focus() const
    {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb.getInputFocusReply (connection, xcb.getInputFocus (connection), &error);
        // A failed request gives XCB_NONE, which isWithin treats as being inside nothing.
        const xcb_window_t window = reply != nullptr ? reply->focus : XCB_NONE;
        std::free (reply);
        std::free (error);
        return window;
    }

    bool isWithin (xcb_window_t window, xcb_window_t ancestor) const
    {
        // Climbs from the window towards the root, one round trip to the server per level. The two
        // constants are focus states, not windows that can be queried.
        while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT)
        {
            if (window == ancestor)
                return true;
            xcb_generic_error_t* error = nullptr;
            auto* reply = xcb.queryTreeReply (connection, xcb.queryTree (connection, window), &error);
            std::free (error);
            if (reply == nullptr) // gone meanwhile
                return false;
            // A top-level window's parent is the root, so the climb ends there. With focus in 30,
            // whose parent is 20 directly under the root, ancestor 20 is found on the second pass.
            const auto parent = reply->parent == reply->root ? XCB_NONE : reply->parent;
            std::free (reply);
            window = parent;
        }
        return false;
    }

    // Fails quietly if the window has gone or cannot take the keyboard.
    void setFocus (xcb_window_t window)
    {
        // requestCheck waits until the server has handled the request, so the focus has been dealt
        // with before the connection closes. It returns null on success, which free accepts.
        std::free (xcb.requestCheck (connection,
                                     xcb.setInputFocus (connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
    }

private:
    const Xcb& xcb;
    xcb_connection_t* connection = nullptr;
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
    // If the user has meanwhile moved the keyboard to some other window, it stays there.
    if (x.isWithin (x.focus(), static_cast<xcb_window_t> (ours)))
        x.setFocus (static_cast<xcb_window_t> (previous.window));
}
} // namespace kivo

#else

namespace kivo
{
HostKeyboard::Holder HostKeyboard::holder() { return {}; }
void HostKeyboard::handBack (Holder, std::uintptr_t) {}
} // namespace kivo

#endif
