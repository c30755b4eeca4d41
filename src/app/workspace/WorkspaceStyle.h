#pragma once

#include <QColor>

namespace brivane {

// The workspace window's palette: opaque sRGB colours.
struct WorkspaceStyle {
    // Main text.
    static QColor ink() { return QColor(20, 47, 42); }
    // Secondary text and icons.
    static QColor muted() { return QColor(103, 120, 112); }
    // Page background.
    static QColor paper() { return QColor(252, 253, 251); }
    // Borders and dividers.
    static QColor line() { return QColor(223, 231, 225); }
};

} // namespace brivane
