/*
 * Runs submitted jobs one at a time on a single worker thread, in submission order. submit appends
 * to a deque under the mutex and wakes the thread, run takes the front job and calls it, and the
 * destructor sets the stop flag and joins.
 */
#include "core/foundation/SerialWorkQueue.h"

namespace brivane {

SerialWorkQueue::SerialWorkQueue(const QString &name, QThread::Priority priority)
    : m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(name);
    m_thread->start(priority);
}

SerialWorkQueue::~SerialWorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

void SerialWorkQueue::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialWorkQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping and drained
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs with the mutex released, so a job may itself call submit without
        // deadlocking.
        job();
    }
}

} // namespace brivane
