#pragma once

#include "platform/screen/ScreenSource.h"

#include <QHash>

class QScreen;

namespace brivane {

// The screens of an X11 desktop through Qt's screen list and grabs. Access is granted
// whenever the application runs on an X server; without one every listing fails.
class X11ScreenSource final : public ScreenSource
{
public:
    [[nodiscard]] DisplayLayout layout() const override;
    [[nodiscard]] QCoro::Task<std::expected<ShareableContent, ScreenSourceError>> shareableContent() override;
    [[nodiscard]] QCoro::Task<std::expected<QImage, ScreenSourceError>> screenshot(
        ShareableDisplay display, QSize size) override;
    [[nodiscard]] bool preflightAccess() const override;
    bool requestAccess() override;

    // Paints the application's own visible top-level windows over `image`, a grab of
    // `screenGeometry` (global logical pixels), in a flat colour.
    static void maskOwnWindows(QImage &image, const QRect &screenGeometry);

private:
    // Screens get small numbers in the order they are first seen; a screen keeps its
    // number while the application runs.
    quint32 idOf(const QScreen *screen) const;
    QScreen *screenWithId(quint32 id) const;

    mutable QHash<QString, quint32> m_ids;
};

} // namespace brivane
