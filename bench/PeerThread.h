#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <ctime>
#include <functional>
#include <pthread.h>

namespace brivane {

// Seconds of CPU time on `clock` (a thread's, the process's).
inline double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A thread of its own for the loopback peers a benchmark talks to, so that their work is
// not counted as the application's: objects made in onThread() live there, and the
// thread's CPU time is reported apart.
class PeerThread
{
public:
    PeerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onThread([this] { pthread_getcpuclockid(pthread_self(), &m_clock); });
    }

    ~PeerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    PeerThread(const PeerThread &) = delete;
    PeerThread &operator=(const PeerThread &) = delete;

    // Runs `work` on the thread and returns when it is done.
    void onThread(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    [[nodiscard]] double cpuSeconds() const { return brivane::cpuSeconds(m_clock); }

private:
    QThread m_thread;
    QObject m_context;
    clockid_t m_clock {};
};

} // namespace brivane
