/*
 * Loads a symbol from the bundled icon set by name, and can recolour it: the tinted form draws the
 * icon at the requested pixel ratio and paints one colour through its alpha.
 */
#include "app/look/SymbolIcon.h"

#include "app/look/Brand.h"

#include <QFile>
#include <QPainter>

namespace brivane {

QIcon bundledSymbol(const QString &name)
{
    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap tintedSymbol(const QString &name, int size, const QColor &colour, qreal ratio)
{
    const QIcon icon = bundledSymbol(name);
    if (icon.isNull())
        return {};
    QImage image = icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    // SourceIn keeps each pixel's coverage and replaces its colour, so the shape stays and only
    // the colour changes.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), colour);
    tint.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace brivane
