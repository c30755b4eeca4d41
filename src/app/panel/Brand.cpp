/*
 * Supplies the brand colour and the bundled brand images, each built once and cached in a
 * function-local static, plus a widget that draws the mark centred in a fixed square. Images are
 * read from the resource path; a missing or unreadable file gives a transparent square of
 * emptyImageSize instead.
 */
#include "app/panel/Brand.h"

#include <QFile>
#include <QPainter>

namespace brivane {

QColor Brand::jade()
{
    static const QColor colour = QColor::fromRgb(22, 139, 112);
    return colour;
}

QPixmap Brand::resource(const QString &name, const QString &extension)
{
    const QString path = QStringLiteral(":/brivane/") + name + u'.' + extension;
    QPixmap image;
    if (QFile::exists(path) && image.load(path) && !image.isNull())
        return image;
    QPixmap empty(emptyImageSize, emptyImageSize);
    empty.fill(Qt::transparent);
    return empty;
}

QPixmap Brand::mark()
{
    static const QPixmap image = resource(QStringLiteral("brivane-mark"), QStringLiteral("png"));
    return image;
}

QIcon Brand::menuIcon()
{
    static const QIcon icon = [] {
        const QPixmap image = resource(QStringLiteral("brivane-menu"), QStringLiteral("png"))
                                  .scaled(menuIconSize, menuIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QIcon result(image);
        // Marked as a mask, so platforms that honour it may recolour the icon to suit the menu.
        result.setIsMask(true);
        return result;
    }();
    return icon;
}

BrandMark::BrandMark(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize BrandMark::sizeHint() const
{
    return {m_size, m_size};
}

void BrandMark::paintEvent(QPaintEvent *)
{
    const QPixmap image = Brand::mark();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    // Fits the image inside the square, keeping its aspect ratio, and centres it: a 200×100 mark
    // in a 40-pixel square is drawn 40×20 at y 10.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
    const QRectF target(
        (width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
}

} // namespace brivane
