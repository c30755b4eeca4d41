#pragma once

#include "core/async/OneShot.h"

#include <QCoroTask>

#include <vector>

namespace brivane {

// Completion of a piece of work that several coroutines may await (a task handle has
// only one awaiter). Main thread only; keep it alive in a shared_ptr while waiting.
class SharedCompletion
{
public:
    [[nodiscard]] bool isComplete() const { return m_done; }

    // Resumes every waiter; later calls do nothing.
    void complete()
    {
        if (m_done)
            return;
        m_done = true;
        std::vector<OneShot<bool>> waiters = std::move(m_waiters);
        for (const OneShot<bool> &waiter : waiters)
            waiter.set(true);
    }

    [[nodiscard]] QCoro::Task<void> wait()
    {
        if (m_done)
            co_return;
        OneShot<bool> shot;
        m_waiters.push_back(shot);
        co_await shot;
    }

private:
    bool m_done = false;
    std::vector<OneShot<bool>> m_waiters;
};

} // namespace brivane
