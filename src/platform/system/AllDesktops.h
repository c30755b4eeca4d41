#pragma once

class QWindow;

namespace brivane {

// Whether a top-level window shows on every virtual desktop: on X11 _NET_WM_STATE_STICKY
// and _NET_WM_DESKTOP 0xFFFFFFFF, since window managers honour one or the other. Before
// the window is mapped both are written into its properties, which the window manager reads
// when it maps the window; once mapped the window manager is asked to change them. Does
// nothing outside X11.
void setShownOnAllDesktops(QWindow *window, bool shown);

// Whether the window's properties hold either; false outside X11.
[[nodiscard]] bool shownOnAllDesktops(QWindow *window);

} // namespace brivane
