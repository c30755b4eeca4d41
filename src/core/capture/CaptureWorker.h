#pragma once

#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/async/OneShot.h"
#include "core/capture/CaptureLease.h"
#include "core/capture/OwnerMailbox.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <expected>
#include <functional>
#include <memory>

namespace brivane {

// A serial worker thread (with an event loop) for blocking capture start and stop work.
// An abandoned start always runs its clean-up here, after whatever part of it ran and
// before its caller hears of the failure; a stop submitted while a start runs waits
// behind it.
class CaptureWorker
{
public:
    explicit CaptureWorker(const QString &label);
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker &) = delete;
    CaptureWorker &operator=(const CaptureWorker &) = delete;

    // Runs `operation` on the worker unless the lease is already invalid, and fails with
    // Cancelled when the lease is invalid before or after it. Cancelling `cancel`
    // invalidates the lease. On any failure the lease is invalidated and `cleanup` runs on
    // the worker before the result is delivered. Both functions run on the worker thread.
    template <class E>
    [[nodiscard]] QCoro::Task<std::expected<void, E>> start(std::shared_ptr<CaptureLease> lease, CancelToken cancel,
                                                            std::function<std::expected<void, E>()> operation,
                                                            std::function<void()> cleanup)
    {
        QObject anchor;
        const auto registration = cancel.onCancel(&anchor, [lease] { lease->invalidate(); });
        if (cancel.isCancelled())
            lease->invalidate();
        OneShot<std::expected<void, E>> done;
        post([lease, operation = std::move(operation), cleanup = std::move(cleanup), done,
                replies = m_replies]() mutable {
            std::expected<void, E> result = std::unexpected(E(Cancelled{}));
            if (lease->isValid()) {
                result = operation();
                if (result && !lease->isValid())
                    result = std::unexpected(E(Cancelled{}));
            }
            if (!result) {
                lease->invalidate();
                cleanup();
            }
            replies->post([done, result] { done.set(result); });
        });
        co_return co_await done;
    }

    // Runs `operation` on the worker and returns once it has run.
    [[nodiscard]] QCoro::Task<void> stop(std::function<void()> operation);
    // Queues `work` without waiting for it. Work queued before the worker is destroyed
    // still runs.
    void post(std::function<void()> work);

    // The worker's thread, for checks.
    [[nodiscard]] const QThread *thread() const { return &m_thread; }

private:
    QThread m_thread;
    QObject *m_queue = nullptr; // lives on m_thread
    // Results go back to the owner's thread, to m_replyTarget, while the worker lives.
    QObject m_replyTarget;
    std::shared_ptr<OwnerMailbox> m_replies;
};

} // namespace brivane
