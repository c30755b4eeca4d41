/*
 * Runs capture work serially on a dedicated QThread by queueing lambdas to a QObject that lives
 * there. Completions go back to the owner's thread through OwnerMailbox. stop() queues its
 * operation and suspends on a OneShot that the reply sets.
 */
#include "core/capture/CaptureWorker.h"

namespace brivane {

CaptureWorker::CaptureWorker(const QString &label)
    : m_queue(new QObject)
    , m_replies(std::make_shared<OwnerMailbox>(&m_replyTarget))
{
    m_thread.setObjectName(label);
    m_queue->moveToThread(&m_thread);
    m_thread.start();
}

CaptureWorker::~CaptureWorker()
{
    // Closing first drops replies that arrive during teardown, instead of queueing them to
    // m_replyTarget after it is destroyed.
    m_replies->close();
    // Behind everything already queued.
    QMetaObject::invokeMethod(
        m_queue,
        [queue = m_queue] {
            queue->deleteLater();
            // Quit runs only after all earlier queued work, so wait() returns only once that work
            // has finished.
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void CaptureWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_queue, std::move(work), Qt::QueuedConnection);
}

QCoro::Task<void> CaptureWorker::stop(std::function<void()> operation)
{
    OneShot<bool> done;
    post([operation = std::move(operation), done, replies = m_replies] {
        operation();
        // The OneShot is set on the owner's thread, where the awaiting coroutine resumes.
        replies->post([done] { done.set(true); });
    });
    (void)co_await done;
}

} // namespace brivane
