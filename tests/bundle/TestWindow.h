#pragma once

// A top-level X window to embed an editor in, on the display DISPLAY names, made as on a
// desktop (kept apart from Xlib's macros, which clash with the test framework's names).
struct TestWindow
{
    TestWindow();
    ~TestWindow();

    bool isOpen() const noexcept { return window != 0; }

    // Maps or unmaps the window, as a host shows or hides an editor's window.
    void setVisible (bool shouldBeVisible) const;

    // A real click (XTEST) at (x, y) in the window, which sits at the screen's top left.
    bool click (int x, int y) const;

    // Real key presses (XTEST): the text's characters (digits, letters, '.'), then Return.
    bool type (const char* text) const;

    void* display = nullptr;
    unsigned long window = 0;
};
