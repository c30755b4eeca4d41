#pragma once

#include "platform/speech/PocketSphinxRuntime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace brivane::test {

// Holds the thread that runs every PocketSphinx decoder of the process, as a busy computer
// holds it: audio given meanwhile waits for the decoders. hold() returns once the thread has
// finished the step it was in and stopped, so every result of what it decoded is on its way
// to the GUI thread; release() (or the destructor) lets it go on.
class HeldSpeechDecoders
{
public:
    HeldSpeechDecoders() = default;
    ~HeldSpeechDecoders() { release(); }
    HeldSpeechDecoders(const HeldSpeechDecoders &) = delete;
    HeldSpeechDecoders &operator=(const HeldSpeechDecoders &) = delete;

    void hold()
    {
        if (m_gate)
            return;
        m_gate = std::make_shared<Gate>();
        QMetaObject::invokeMethod(
            m_runtime->context(),
            [gate = m_gate] {
                std::unique_lock lock(gate->mutex);
                gate->held = true;
                gate->changed.notify_all();
                gate->changed.wait(lock, [&gate] { return gate->open; });
            },
            Qt::QueuedConnection);
        // Bounded, so that a thread that never gets there fails its test instead of hanging it.
        std::unique_lock lock(m_gate->mutex);
        if (!m_gate->changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_gate->held; }))
            ADD_FAILURE() << "the decoders' thread did not stop within 60 s";
    }

    void release()
    {
        if (!m_gate)
            return;
        {
            const std::lock_guard lock(m_gate->mutex);
            m_gate->open = true;
        }
        m_gate->changed.notify_all();
        m_gate.reset();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool open = false;
    };

    std::shared_ptr<PocketSphinxRuntime> m_runtime = PocketSphinxRuntime::shared();
    std::shared_ptr<Gate> m_gate;
};

} // namespace brivane::test
