#pragma once

#include "platform/screen/ScreenSource.h"

#include <QObject>

#include <deque>

namespace brivane {

// A scripted screen source for tests. Listings and screenshots answer with the standing
// result (screenshots first from their queue); while held they wait until released.
class FakeScreenSource final : public QObject, public ScreenSource
{
    Q_OBJECT

public:
    using ContentResult = std::expected<ShareableContent, ScreenSourceError>;
    using ScreenshotResult = std::expected<QImage, ScreenSourceError>;

    struct ScreenshotRequest {
        quint32 displayId = 0;
        QSize size;
    };

    explicit FakeScreenSource(QObject *parent = nullptr);

    [[nodiscard]] DisplayLayout layout() const override { return m_layout; }
    [[nodiscard]] QCoro::Task<ContentResult> shareableContent() override;
    [[nodiscard]] QCoro::Task<ScreenshotResult> screenshot(ShareableDisplay display, QSize size) override;
    [[nodiscard]] bool preflightAccess() const override { return m_granted; }
    bool requestAccess() override;

    void setLayout(DisplayLayout layout) { m_layout = std::move(layout); }
    void setPointer(QPointF pointer) { m_layout.pointer = pointer; }
    void setContent(ContentResult result) { m_content = std::move(result); }
    void setScreenshot(ScreenshotResult result) { m_screenshot = std::move(result); }
    void enqueueScreenshot(ScreenshotResult result) { m_screenshots.push_back(std::move(result)); }
    void setGranted(bool granted) { m_granted = granted; }
    void setGrantOnRequest(bool grant) { m_grantOnRequest = grant; }

    void holdContent(bool hold) { m_holdContent = hold; }
    void holdScreenshots(bool hold) { m_holdScreenshots = hold; }
    // Lets every waiting call go on (they answer with the results standing then).
    void release();

    [[nodiscard]] int contentRequests() const { return m_contentRequests; }
    [[nodiscard]] int accessRequests() const { return m_accessRequests; }
    [[nodiscard]] const QList<ScreenshotRequest> &screenshotRequests() const { return m_screenshotRequests; }

Q_SIGNALS:
    void released();
    // Emitted when a screenshot call starts (before any hold).
    void screenshotRequested();

private:
    DisplayLayout m_layout;
    ContentResult m_content = ShareableContent {};
    ScreenshotResult m_screenshot = QImage();
    std::deque<ScreenshotResult> m_screenshots;
    bool m_granted = true;
    bool m_grantOnRequest = false;
    bool m_holdContent = false;
    bool m_holdScreenshots = false;
    int m_contentRequests = 0;
    int m_accessRequests = 0;
    QList<ScreenshotRequest> m_screenshotRequests;
};

} // namespace brivane
