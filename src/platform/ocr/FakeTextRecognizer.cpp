/*
 * Every method takes the one mutex. recognize records the call, then waits on the condition
 * variable while the recogniser is held; release() clears the flag and wakes all waiters. After
 * the wait, a stop request wins over any scripted result. Otherwise queued results are used front
 * first, and then the standing result is returned on every later call.
 */
#include "platform/ocr/FakeTextRecognizer.h"

namespace brivane {

FakeTextRecognizer::Result FakeTextRecognizer::recognize(
    const QImage &image, const QString &language, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    // The call is recorded before the wait, so a held call already shows in calls() and
    // callCount().
    m_calls.append(Call {image.size(), language, std::this_thread::get_id()});
    m_waiting = true;
    if (m_heedsStop)
        m_released.wait(lock, stop, [this] { return !m_held; });
    else
        m_released.wait(lock, [this] { return !m_held; });
    m_waiting = false;
    // Checked even when the wait ignored stop, so a stop requested during the hold still gives the
    // cancelled error once released.
    if (stop.stop_requested())
        return std::unexpected(TextRecognitionError {QStringLiteral("Text recognition was cancelled.")});
    if (!m_queue.empty()) {
        Result result = std::move(m_queue.front());
        m_queue.pop_front();
        return result;
    }
    return m_standing;
}

void FakeTextRecognizer::setResult(Result result)
{
    const std::lock_guard lock(m_mutex);
    m_standing = std::move(result);
}

void FakeTextRecognizer::enqueue(Result result)
{
    const std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(result));
}

void FakeTextRecognizer::hold()
{
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void FakeTextRecognizer::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // Notifying after unlocking lets the woken waiters take the mutex at once.
    m_released.notify_all();
}

void FakeTextRecognizer::setHeedsStop(bool heeds)
{
    const std::lock_guard lock(m_mutex);
    m_heedsStop = heeds;
}

QList<FakeTextRecognizer::Call> FakeTextRecognizer::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeTextRecognizer::callCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_calls.size());
}

bool FakeTextRecognizer::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

} // namespace brivane
