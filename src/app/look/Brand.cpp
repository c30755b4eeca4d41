/*
 * Supplies the brand colour and images from the bundled resources; each is built on first call and
 * cached in a function-level static. resource registers the resources before every lookup and
 * falls back to a transparent square, so mark, menuIcon and BrandMark get a non-null image.
 */
#include "app/look/Brand.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

// The application's resources live in a static library, whose registration the linker would
// otherwise drop; the macro must be used outside any namespace.
static void registerApplicationResources()
{
    Q_INIT_RESOURCE(brivane);
}

namespace brivane {

void Brand::loadResources()
{
    // The lambda runs once, even when several threads call at once.
    static const bool registered = [] {
        registerApplicationResources();
        return true;
    }();
    (void)registered;
}

QColor Brand::jade()
{
    static const QColor colour = QColor::fromRgb(22, 139, 112);
    return colour;
}

QPixmap Brand::resource(const QString &name, const QString &extension)
{
    loadResources();
    // Example: "brivane-mark" and "png" give ":/brivane/brivane-mark.png".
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
    // A fallback returned on the first call stays cached for the process.
    static const QPixmap image = resource(QStringLiteral("brivane-mark"), QStringLiteral("png"));
    return image;
}

QIcon Brand::menuIcon()
{
    static const QIcon icon = [] {
        // Sized to 18 × 18 points; a larger image keeps its pixels for dense screens.
        QPixmap image = resource(QStringLiteral("brivane-menu"), QStringLiteral("png"));
        // A 36 × 36 image gets ratio 2 and shows at 18 points; a 12 × 12 image would get 0.67,
        // raised to 1.
        image.setDevicePixelRatio(std::max(1.0, double(std::max(image.width(), image.height())) / menuIconSize));
        QIcon result(image);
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
    // Example: a 200 × 100 image in a 40-point mark fits to 40 × 20 and is drawn 10 points below
    // the top.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
    const QRectF target(
        (width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
}

} // namespace brivane
