#pragma once

#include "platform/screen/ScreenSource.h"
#include "platform/screen/XcbGrabConnection.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QThreadPool>

class QScreen;

namespace brivane {

// The screens of an X11 desktop through Qt's screen list and grabs. Access is granted
// whenever the application runs on an X server; without one every listing fails.
//
// A screenshot takes only what must come from the GUI thread there (the screen's place
// and the areas of our own windows) and hands off at once: the grab itself, the conversion,
// the masking and the scaling run on the source's worker thread, so a deadline on the GUI
// thread can fire meanwhile. The worker grabs over a connection of its own (Qt's stays with
// Qt's threads); one that cannot be opened fails the screenshot.
class X11ScreenSource final : public ScreenSource
{
public:
    X11ScreenSource();
    ~X11ScreenSource() override;

    [[nodiscard]] DisplayLayout layout() const override;
    [[nodiscard]] QCoro::Task<std::expected<ShareableContent, ScreenSourceError>> shareableContent() override;
    [[nodiscard]] QCoro::Task<std::expected<QImage, ScreenSourceError>> screenshot(
        ShareableDisplay display, QSize size) override;
    [[nodiscard]] bool preflightAccess() const override;
    bool requestAccess() override;

    // Paints the application's own visible top-level windows over `image`, a grab of
    // `screenGeometry` (global logical pixels), in a flat colour.
    static void maskOwnWindows(QImage &image, const QRect &screenGeometry);
    // The two halves of that: the areas of our own windows on the screen (GUI thread),
    // relative to the screen's top left in logical pixels; and painting them (any thread).
    [[nodiscard]] static QList<QRect> ownWindowAreas(const QRect &screenGeometry);
    static void paintAreas(QImage &image, const QList<QRect> &areas, QSize screenSize);

private:
    // Screens get small numbers in the order they are first seen; a screen keeps its
    // number while the application runs.
    quint32 idOf(const QScreen *screen) const;
    QScreen *screenWithId(quint32 id) const;

    mutable QHash<QString, quint32> m_ids;
    // Used by the worker only; declared first, so it outlives the worker's last grab.
    XcbGrabConnection m_grabConnection;
    QThreadPool m_worker;
};

} // namespace brivane
