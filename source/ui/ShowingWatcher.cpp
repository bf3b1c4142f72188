/*
 * Reduces repeated visibility checks to one callback per change.
 */
#include "ShowingWatcher.h"

namespace kivo
{
ShowingWatcher::ShowingWatcher (juce::Component& componentToWatch, std::function<void (bool)> onChangeIn)
    : juce::ComponentMovementWatcher (&componentToWatch)
    , watched (componentToWatch)
    , onChange (std::move (onChangeIn))
{
}

void ShowingWatcher::update()
{
    const bool nowShowing = watched.isShowing();
    if (nowShowing == showing)
        return;
    // Stored before the callback, so that a nested update finds no change and returns.
    showing = nowShowing;
    onChange (showing);
}
} // namespace kivo
