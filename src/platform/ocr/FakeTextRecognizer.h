#pragma once

#include "platform/ocr/TextRecognizer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace brivane {

// A scripted recogniser for tests. Each call takes the next queued result, else the
// standing one. While held, calls wait until released or stopped.
class FakeTextRecognizer final : public TextRecognizer
{
public:
    using Result = std::expected<QList<ScreenTextLine>, TextRecognitionError>;

    struct Call {
        QSize imageSize;
        QString language;
        std::thread::id thread;
    };

    [[nodiscard]] Result recognize(const QImage &image, const QString &language, std::stop_token stop) override;

    void setResult(Result result);
    void enqueue(Result result);
    void hold();
    void release();
    // A held call that does not heed a stop request waits for release() alone, like an
    // engine that only looks at the request now and then.
    void setHeedsStop(bool heeds);

    [[nodiscard]] QList<Call> calls() const;
    [[nodiscard]] int callCount() const;
    // True while a call is waiting because the recogniser is held.
    [[nodiscard]] bool waiting() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_released;
    Result m_standing = QList<ScreenTextLine> {};
    std::deque<Result> m_queue;
    QList<Call> m_calls;
    bool m_held = false;
    bool m_heedsStop = true;
    bool m_waiting = false;
};

} // namespace brivane
