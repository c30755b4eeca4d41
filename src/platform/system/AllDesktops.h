#pragma once

class QWindow;

namespace brivane {

// Whether a top-level window shows on every virtual desktop (_NET_WM_STATE_STICKY on X11).
// Before the window is mapped the state is written into its _NET_WM_STATE property, which
// the window manager reads when it maps the window; once mapped the window manager is asked
// to change it. Does nothing outside X11.
void setShownOnAllDesktops(QWindow *window, bool shown);

// What the window's _NET_WM_STATE property holds; false outside X11.
[[nodiscard]] bool shownOnAllDesktops(QWindow *window);

} // namespace brivane
