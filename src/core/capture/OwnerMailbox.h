#pragma once

#include <QObject>

#include <functional>
#include <mutex>

namespace brivane {

// Hands work from any thread to the thread of a target object while that object lives.
// The owner closes the mailbox (before the target dies) under the same lock that every
// post takes, so nothing is ever queued to a dead object.
class OwnerMailbox
{
public:
    explicit OwnerMailbox(QObject *target)
        : m_target(target)
    {
    }

    // Queues `work` on the target's thread; dropped once the mailbox is closed.
    void post(std::function<void()> work)
    {
        std::lock_guard guard(m_mutex);
        if (m_target != nullptr)
            QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
    }

    // Called on the target's thread; posts from then on are dropped.
    void close()
    {
        std::lock_guard guard(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
};

} // namespace brivane
