/*
 * Looks up the bundled SVG for a symbol name and falls back to the style's standard icon when that
 * resource path does not exist.
 */
#include "app/panel/SymbolIcon.h"

#include "app/panel/Brand.h"

#include <QApplication>
#include <QFile>

namespace brivane {

QIcon symbolIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + name + QStringLiteral(".svg");
    if (QFile::exists(path))
        return QIcon(path);
    return QApplication::style()->standardIcon(fallback);
}

} // namespace brivane
