#include "platform/screen/X11ScreenSource.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace brivane {

namespace {

const QColor maskColour(128, 128, 128);

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

} // namespace

quint32 X11ScreenSource::idOf(const QScreen *screen) const
{
    const QString key = screen->name();
    auto it = m_ids.constFind(key);
    if (it == m_ids.cend())
        it = m_ids.insert(key, quint32(m_ids.size() + 1));
    return *it;
}

QScreen *X11ScreenSource::screenWithId(quint32 id) const
{
    for (QScreen *screen : QGuiApplication::screens())
        if (idOf(screen) == id)
            return screen;
    return nullptr;
}

DisplayLayout X11ScreenSource::layout() const
{
    DisplayLayout layout;
    for (const QScreen *screen : QGuiApplication::screens())
        layout.screens.append(CaptureDisplay {idOf(screen), QRectF(screen->geometry())});
    layout.pointer = QPointF(QCursor::pos());
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        layout.mainDisplayId = idOf(primary);
    return layout;
}

bool X11ScreenSource::preflightAccess() const
{
    return onX11() && !QGuiApplication::screens().isEmpty();
}

bool X11ScreenSource::requestAccess()
{
    // X11 has no capture permission to ask for.
    return preflightAccess();
}

QCoro::Task<std::expected<ShareableContent, ScreenSourceError>> X11ScreenSource::shareableContent()
{
    if (!onX11())
        co_return std::unexpected(ScreenSourceError {ScreenSourceError::domain, ScreenSourceError::accessDenied,
            QStringLiteral("No X11 display is available for screen capture.")});
    ShareableContent content;
    for (const QScreen *screen : QGuiApplication::screens())
        content.displays.append(
            ShareableDisplay {idOf(screen), QSizeF(screen->geometry().size()), screen->devicePixelRatio()});
    co_return content;
}

QCoro::Task<std::expected<QImage, ScreenSourceError>> X11ScreenSource::screenshot(ShareableDisplay display, QSize size)
{
    QScreen *screen = onX11() ? screenWithId(display.id) : nullptr;
    if (!screen)
        co_return std::unexpected(ScreenSourceError {ScreenSourceError::domain, ScreenSourceError::noDisplay,
            QStringLiteral("The display is no longer available.")});
    // The root window grab contains no pointer.
    QImage image = screen->grabWindow(0).toImage();
    if (image.isNull())
        co_return std::unexpected(ScreenSourceError {ScreenSourceError::domain, ScreenSourceError::grabFailed,
            QStringLiteral("The screenshot could not be taken.")});
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    maskOwnWindows(image, screen->geometry());
    if (size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    co_return image;
}

void X11ScreenSource::maskOwnWindows(QImage &image, const QRect &screenGeometry)
{
    if (screenGeometry.isEmpty())
        return;
    const double scaleX = double(image.width()) / screenGeometry.width();
    const double scaleY = double(image.height()) / screenGeometry.height();
    QPainter painter(&image);
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
            continue;
        const QRect area = window->frameGeometry().intersected(screenGeometry);
        if (area.isEmpty())
            continue;
        const QRectF local(QPointF(area.x() - screenGeometry.x(), area.y() - screenGeometry.y()), QSizeF(area.size()));
        painter.fillRect(QRectF(local.x() * scaleX, local.y() * scaleY, local.width() * scaleX, local.height() * scaleY)
                             .toAlignedRect(),
            maskColour);
    }
}

} // namespace brivane
