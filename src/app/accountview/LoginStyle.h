#pragma once

#include <QColor>

namespace brivane {

// The fixed light colours of the sign-in screen and form; `line` is darker than the
// workspace's hairline.
struct LoginStyle {
    static QColor ink() { return QColor(20, 47, 42); }
    static QColor muted() { return QColor(103, 120, 112); }
    static QColor paper() { return QColor(252, 253, 251); }
    static QColor line() { return QColor(207, 220, 210); }
};

} // namespace brivane
