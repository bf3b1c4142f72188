#pragma once

#include <cstdint>

namespace kivo
{
// The X keyboard focus, for an editor embedded in a host's window: the editor takes the
// keyboard only while a value is typed, and gives it back to the window that had it. The X
// library (XCB) is loaded when first needed, so that the plug-in loads where none is installed;
// where there is none, or no X server, both calls do nothing.
struct HostKeyboard
{
    struct Holder
    {
        bool known = false;
        std::uintptr_t window = 0; // an X Window, or PointerRoot
    };

    // The window that has the keyboard now.
    static Holder holder();

    // Gives the keyboard back to `previous` if it is still in `ours` (a window and its
    // children): a user who has clicked elsewhere meanwhile keeps it where they put it.
    static void handBack (Holder previous, std::uintptr_t ours);
};
} // namespace kivo
