#pragma once

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace brivane {

// One dedicated worker thread that runs submitted jobs one after another, in submission
// order. Jobs are plain functions of what they captured; results go back to their owner
// by a promise or a queued invocation. The destructor runs the jobs still waiting and
// then joins the thread, so nothing submitted is lost.
class SerialWorkQueue
{
public:
    explicit SerialWorkQueue(const QString &name, QThread::Priority priority = QThread::InheritPriority);
    ~SerialWorkQueue();

    SerialWorkQueue(const SerialWorkQueue &) = delete;
    SerialWorkQueue &operator=(const SerialWorkQueue &) = delete;

    // Thread-safe; returns at once.
    void submit(std::function<void()> job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace brivane
