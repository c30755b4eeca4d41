#pragma once

#include "core/capture/AutomaticCapture.h"
#include "core/capture/ShareableContent.h"

#include <QImage>
#include <QString>

#include <QCoroTask>

#include <expected>

namespace brivane {

// A failure of the screen source with the domain and numeric code that the capture log
// records ("Capture sources error · <domain> / <code>").
struct ScreenSourceError {
    static inline const QString domain = QStringLiteral("brivane.screen");
    // The user declined capture for this running copy.
    static constexpr int userDeclined = -3801;
    // The capture was already stopped.
    static constexpr int alreadyStopped = -3808;
    static constexpr int noDisplay = -1;
    static constexpr int grabFailed = -2;
    static constexpr int accessDenied = -3;

    QString errorDomain = domain;
    int code = 0;
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const ScreenSourceError &) const = default;
};

// The window system's screens: what may be captured, the pointer, access, and single
// screenshots. Used on the GUI thread. A screenshot never shows the application's own
// windows: each visible top-level window of ours is painted over in a flat colour.
class ScreenSource
{
public:
    virtual ~ScreenSource() = default;

    // The screens, the pointer position and the main screen, now.
    [[nodiscard]] virtual DisplayLayout layout() const = 0;

    // The displays that may be captured.
    [[nodiscard]] virtual QCoro::Task<std::expected<ShareableContent, ScreenSourceError>> shareableContent() = 0;

    // One screenshot of `display` at `size` pixels, without the pointer.
    [[nodiscard]] virtual QCoro::Task<std::expected<QImage, ScreenSourceError>> screenshot(
        ShareableDisplay display, QSize size)
        = 0;

    // Whether screen capture is allowed now, without asking.
    [[nodiscard]] virtual bool preflightAccess() const = 0;
    // Asks for access once; returns whether it is granted afterwards.
    virtual bool requestAccess() = 0;
};

} // namespace brivane
