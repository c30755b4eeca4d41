#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <memory>

namespace brivane::test {

// Occupies every thread of a pool with a job that blocks until release() (or the
// destructor), so work queued there meanwhile waits behind it.
class HeldThreadPool
{
public:
    explicit HeldThreadPool(QThreadPool *pool, std::chrono::milliseconds startLimit = std::chrono::seconds(20))
        : m_jobs(pool->maxThreadCount())
    {
        for (int i = 0; i < m_jobs; ++i) {
            pool->start([state = m_state] {
                state->started.release();
                state->gate.acquire();
            });
        }
        m_holding = m_state->started.tryAcquire(m_jobs, int(startLimit.count()));
    }

    ~HeldThreadPool() { release(); }

    HeldThreadPool(const HeldThreadPool &) = delete;
    HeldThreadPool &operator=(const HeldThreadPool &) = delete;

    // Whether every thread of the pool runs one of the blocking jobs.
    [[nodiscard]] bool holding() const { return m_holding; }

    void release()
    {
        if (!m_released)
            m_state->gate.release(m_jobs);
        m_released = true;
    }

private:
    struct State {
        QSemaphore started;
        QSemaphore gate;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_jobs;
    bool m_holding = false;
    bool m_released = false;
};

} // namespace brivane::test
