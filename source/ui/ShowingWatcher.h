#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kivo
{
// Tells its owner when a component comes on screen and when it leaves it: it follows the
// visibility of the component and of every parent, and the window the component is in.
// Hosts hide an editor's window, show it again or take it away without destroying the
// editor, and the work that only draws it should stop meanwhile.
class ShowingWatcher final : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& componentToWatch, std::function<void (bool isShowing)> onChange);

    // Checks again; also for owners whose own visibility changed.
    void update();

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentVisibilityChanged() override { update(); }

    juce::Component& watched;
    std::function<void (bool)> onChange;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (ShowingWatcher)
};
} // namespace kivo
