#pragma once

namespace brivane {

// Whether windows can be see-through: on X11 a compositing manager must own the
// _NET_WM_CM_S<screen> selection; Wayland always composites; other platforms (offscreen)
// are taken as not compositing.
[[nodiscard]] bool compositingManagerRunning();

} // namespace brivane
