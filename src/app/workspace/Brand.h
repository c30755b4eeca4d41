#pragma once

#include <QColor>

namespace brivane {

// The brand's colours.
struct Brand {
    // Jade, sRGB (22, 139, 112), opaque.
    static QColor jade() { return QColor(22, 139, 112); }
};

} // namespace brivane
