#include "platform/screen/FakeScreenSource.h"

#include <QCoroSignal>

namespace brivane {

FakeScreenSource::FakeScreenSource(QObject *parent)
    : QObject(parent)
{ }

QCoro::Task<FakeScreenSource::ContentResult> FakeScreenSource::shareableContent()
{
    ++m_contentRequests;
    if (m_holdContent)
        co_await qCoro(this, &FakeScreenSource::released);
    // A copy: QCoro's co_return moves from any non-const lvalue it is given.
    co_return ContentResult(m_content);
}

QCoro::Task<FakeScreenSource::ScreenshotResult> FakeScreenSource::screenshot(ShareableDisplay display, QSize size)
{
    m_screenshotRequests.append(ScreenshotRequest {display.id, size});
    Q_EMIT screenshotRequested();
    if (m_holdScreenshots)
        co_await qCoro(this, &FakeScreenSource::released);
    if (!m_screenshots.empty()) {
        ScreenshotResult result = std::move(m_screenshots.front());
        m_screenshots.pop_front();
        co_return result;
    }
    co_return ScreenshotResult(m_screenshot);
}

bool FakeScreenSource::requestAccess()
{
    ++m_accessRequests;
    if (m_grantOnRequest)
        m_granted = true;
    return m_granted;
}

void FakeScreenSource::release()
{
    m_holdContent = false;
    m_holdScreenshots = false;
    Q_EMIT released();
}

} // namespace brivane
