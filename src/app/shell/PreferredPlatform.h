#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace brivane {

// The Qt platform to start on when the user chose none (no QT_QPA_PLATFORM, no -platform).
// In a Wayland session with an X server beside it (XWayland) that is "xcb": as a Wayland
// client the program can read no screen, and so captures no system audio either, and cannot
// place, raise or pin its panels. Anywhere else nothing, and Qt chooses as usual.
[[nodiscard]] std::optional<QByteArray> preferredPlatform(
    const QProcessEnvironment &environment, const QStringList &arguments);

} // namespace brivane
