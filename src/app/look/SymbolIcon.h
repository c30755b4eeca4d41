#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace brivane {

// The bundled icon of a symbol name (":/brivane/icons/<name>.svg"); a null icon when the
// set lacks it. Icons never come from the desktop's theme or the style.
[[nodiscard]] QIcon bundledSymbol(const QString &name);
// The bundled symbol drawn in one colour, `size` device-independent pixels square at the
// pixel ratio given; a null pixmap when the set lacks it.
[[nodiscard]] QPixmap tintedSymbol(const QString &name, int size, const QColor &colour, qreal ratio = 2);

} // namespace brivane
