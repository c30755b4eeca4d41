#pragma once

#include "app/capture/AudioCaptureError.h"
#include "core/capture/CaptureWorker.h"
#include "platform/audio/MicrophoneSource.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace brivane {

// The microphone, opened step by step on its own worker thread under a lease, delivering
// copies of 2048-frame blocks, and closed on the same thread.
class MicrophoneCapture
{
public:
    static constexpr qsizetype tapFrames = 2048;
    static inline const QString workerLabel = QStringLiteral("lumacrest.microphone.lifecycle");

    explicit MicrophoneCapture(std::shared_ptr<MicrophoneSource> source);
    ~MicrophoneCapture();

    // `progress` is called on the worker thread and `onAudio` on the delivery thread, so
    // both must be safe to call there.
    [[nodiscard]] QCoro::Task<std::expected<void, AudioCaptureError>>
    start(std::shared_ptr<CaptureLease> lease, CancelToken cancel, std::function<void(const QString &)> progress,
          std::function<void(const AudioBuffer &)> onAudio);
    // Closes the device on the worker, after any start still running there.
    [[nodiscard]] QCoro::Task<void> stop();

    [[nodiscard]] const QThread *workerThread() const { return m_worker.thread(); }

private:
    // Worker-thread state.
    struct Device {
        std::unique_ptr<MicrophoneEngine> engine;
        bool tapped = false;
        void close();
    };

    std::shared_ptr<MicrophoneSource> m_source;
    std::shared_ptr<Device> m_device;
    CaptureWorker m_worker;
};

} // namespace brivane
