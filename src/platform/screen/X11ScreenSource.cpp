#include "platform/screen/X11ScreenSource.h"

#include "platform/screen/SmoothScaling.h"

#include <QCoroFuture>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QtConcurrentRun>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace brivane {

namespace {

const QColor maskColour(128, 128, 128);

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

ScreenSourceError grabFailed()
{
    return ScreenSourceError {ScreenSourceError::domain, ScreenSourceError::grabFailed,
        QStringLiteral("The screenshot could not be taken.")};
}

// The root window of the X server's first screen, when its pixels come as 32-bit words
// in the byte order of QImage::Format_RGB32 (what practically every server uses); none
// otherwise, and Qt's own grab is used instead.
std::optional<xcb_window_t> directlyReadableRoot(xcb_connection_t *connection)
{
    if (connection == nullptr || xcb_connection_has_error(connection))
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr || (screen->root_depth != 24 && screen->root_depth != 32))
        return std::nullopt;
    bool wordPixels = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format))
        if (format.data->depth == screen->root_depth)
            wordPixels = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    if (!wordPixels)
        return std::nullopt;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0; xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0; xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen->root_visual)
                continue;
            if (visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00 && visual.data->blue_mask == 0xff)
                return screen->root;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads `area` (device pixels of the root window) on the calling thread.
std::expected<QImage, ScreenSourceError> grabRoot(xcb_connection_t *connection, xcb_window_t root, QRect area)
{
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, qint16(area.x()),
        qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u);
    xcb_generic_error_t *error = nullptr;
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, cookie, &error), &std::free);
    std::free(error);
    if (!reply)
        return std::unexpected(grabFailed());
    const int rowBytes = area.width() * 4;
    if (xcb_get_image_data_length(reply.get()) < rowBytes * area.height())
        return std::unexpected(grabFailed());
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return std::unexpected(grabFailed());
    const uint8_t *data = xcb_get_image_data(reply.get());
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(y), data + qsizetype(y) * rowBytes, std::size_t(rowBytes));
    return image;
}

// Everything after the grab, on the worker.
std::expected<QImage, ScreenSourceError> finish(QImage image, const QList<QRect> &ownAreas, QSize screenSize, QSize size)
{
    if (image.isNull())
        return std::unexpected(grabFailed());
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    X11ScreenSource::paintAreas(image, ownAreas, screenSize);
    if (size.isValid() && image.size() != size)
        image = smoothlyScaled(image, size);
    return image;
}

} // namespace

X11ScreenSource::X11ScreenSource()
{
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("brivane.screenshot"));
}

X11ScreenSource::~X11ScreenSource()
{
    // A grab still running uses the grab connection, which closes after this.
    m_worker.waitForDone();
}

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
    // Read here, on the GUI thread: where the screen is and where our windows are.
    const QRect geometry = screen->geometry();
    const QList<QRect> ownAreas = ownWindowAreas(geometry);
    // Only the setup Qt read when it connected, which sends nothing: the pixel layout is the
    // server's, the same on every connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const bool direct = directlyReadableRoot(x11 != nullptr ? x11->connection() : nullptr).has_value();

    QFuture<std::expected<QImage, ScreenSourceError>> done;
    if (direct) {
        const double ratio = screen->devicePixelRatio();
        const QRect device(QPoint(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio)),
            QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
        // The root window grab contains no pointer. It goes over the grab's own connection;
        // the source waits for the worker before that connection closes.
        done = QtConcurrent::run(&m_worker,
            [grabConnection = &m_grabConnection, displayName = XcbGrabConnection::qtDisplayName(), device, ownAreas,
                geometry, size] {
                xcb_connection_t *connection = grabConnection->open(displayName);
                const std::optional<xcb_window_t> root = directlyReadableRoot(connection);
                if (!root)
                    return std::expected<QImage, ScreenSourceError>(std::unexpected(grabFailed()));
                auto grabbed = grabRoot(connection, *root, device);
                if (!grabbed)
                    return grabbed;
                return finish(std::move(*grabbed), ownAreas, geometry.size(), size);
            });
    } else {
        // A server with another pixel layout: Qt grabs and converts here; the rest is handed off.
        QImage grabbed = screen->grabWindow(0).toImage();
        done = QtConcurrent::run(&m_worker, [grabbed = std::move(grabbed), ownAreas, geometry, size]() mutable {
            return finish(std::move(grabbed), ownAreas, geometry.size(), size);
        });
    }
    // Nothing of this object is touched after the wait: it may be gone by then.
    co_return co_await done;
}

QList<QRect> X11ScreenSource::ownWindowAreas(const QRect &screenGeometry)
{
    QList<QRect> areas;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
            continue;
        const QRect area = window->frameGeometry().intersected(screenGeometry);
        if (!area.isEmpty())
            areas.append(area.translated(-screenGeometry.topLeft()));
    }
    return areas;
}

void X11ScreenSource::paintAreas(QImage &image, const QList<QRect> &areas, QSize screenSize)
{
    if (screenSize.isEmpty() || areas.isEmpty())
        return;
    const double scaleX = double(image.width()) / screenSize.width();
    const double scaleY = double(image.height()) / screenSize.height();
    QPainter painter(&image);
    for (const QRect &area : areas)
        painter.fillRect(
            QRectF(area.x() * scaleX, area.y() * scaleY, area.width() * scaleX, area.height() * scaleY).toAlignedRect(),
            maskColour);
}

void X11ScreenSource::maskOwnWindows(QImage &image, const QRect &screenGeometry)
{
    paintAreas(image, ownWindowAreas(screenGeometry), screenGeometry.size());
}

} // namespace brivane
