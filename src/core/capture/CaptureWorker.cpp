#include "core/capture/CaptureWorker.h"

#include <mutex>

namespace brivane {

// The owner's side of the worker: results are posted to `target` on the owner's thread.
// The worker's destructor clears it under the lock, so no result is posted to a dead object.
struct CaptureWorker::Replies {
    std::mutex mutex;
    QObject *target = nullptr;
};

CaptureWorker::CaptureWorker(const QString &label)
    : m_queue(new QObject)
    , m_replies(std::make_shared<Replies>())
{
    m_replies->target = new QObject;
    m_thread.setObjectName(label);
    m_queue->moveToThread(&m_thread);
    m_thread.start();
}

CaptureWorker::~CaptureWorker()
{
    {
        std::lock_guard guard(m_replies->mutex);
        delete m_replies->target;
        m_replies->target = nullptr;
    }
    // Behind everything already queued.
    QMetaObject::invokeMethod(
        m_queue,
        [queue = m_queue] {
            queue->deleteLater();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void CaptureWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_queue, std::move(work), Qt::QueuedConnection);
}

void CaptureWorker::reply(const std::shared_ptr<Replies> &replies, std::function<void()> done)
{
    std::lock_guard guard(replies->mutex);
    if (replies->target != nullptr)
        QMetaObject::invokeMethod(replies->target, std::move(done), Qt::QueuedConnection);
}

QCoro::Task<void> CaptureWorker::stop(std::function<void()> operation)
{
    OneShot<bool> done;
    post([operation = std::move(operation), done, replies = m_replies] {
        operation();
        reply(replies, [done] { done.set(true); });
    });
    (void)co_await done;
}

} // namespace brivane
