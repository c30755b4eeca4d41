/*
 * Opens the microphone on a CaptureWorker thread in four steps (create the engine, check its
 * formats, install the tap, start the hardware), checking the lease after each step so an
 * invalidated lease ends the start early with the lease's error. The Device is shared through a
 * pointer by the start job, its cleanup, stop and the destructor, and each of them closes it
 * through a job given to the same worker. Delivered buffers are copies, and each one is dropped
 * once the lease is no longer valid.
 */
#include "app/capture/MicrophoneCapture.h"

#include "app/capture/PCM.h"
#include "core/async/AwaitNamed.h"

namespace brivane {

namespace {

const QString noMicrophoneText = QStringLiteral("Waiting for a microphone. Connect an input or choose one in the "
                                                "system's sound settings; brivane will retry automatically.");

} // namespace

void MicrophoneCapture::Device::close()
{
    // Stops the engine, removes the tap only if one was installed, then drops the engine; a second
    // call finds neither and does nothing.
    if (engine)
        engine->stop();
    if (tapped) {
        if (engine)
            engine->removeTap();
        tapped = false;
    }
    engine.reset();
}

MicrophoneCapture::MicrophoneCapture(std::shared_ptr<MicrophoneSource> source)
    : m_source(std::move(source))
    , m_device(std::make_shared<Device>())
    , m_worker(workerLabel)
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    // The device belongs to the worker's thread; close it there before the worker ends.
    m_worker.post([device = m_device] { device->close(); });
}

QCoro::Task<std::expected<void, AudioCaptureError>>
MicrophoneCapture::start(std::shared_ptr<CaptureLease> lease, CancelToken cancel,
                         std::function<void(const QString &)> progress, std::function<void(const AudioBuffer &)> onAudio)
{
    auto operation = [lease, source = m_source, device = m_device, progress = std::move(progress),
                      onAudio = std::move(onAudio)]() -> std::expected<void, AudioCaptureError> {
        // Turns a lease failure into the start's error, ending the start at that step.
        const auto check = [&lease]() -> std::expected<void, AudioCaptureError> {
            if (auto valid = lease->check(); !valid)
                return std::unexpected(valid.error());
            return {};
        };

        progress(QStringLiteral("Opening microphone device…"));
        device->engine = source->createEngine();
        // Checked before the null test, so an invalidated lease is reported rather than a missing
        // device.
        if (auto valid = check(); !valid)
            return valid;
        if (!device->engine)
            return std::unexpected(AppError{noMicrophoneText});
        if (auto valid = check(); !valid)
            return valid;

        progress(QStringLiteral("Checking microphone format…"));
        const AudioFormat input = device->engine->inputFormat();
        const AudioFormat output = device->engine->outputFormat();
        // A zero sample rate or channel count on either side means no usable device, and the same
        // waiting text is returned.
        if (!(input.sampleRate > 0) || input.channelCount == 0 || !(output.sampleRate > 0) || output.channelCount == 0)
            return std::unexpected(AppError{noMicrophoneText});
        if (auto valid = check(); !valid)
            return valid;

        progress(QStringLiteral("Installing microphone audio tap…"));
        // Each block of tapFrames (2048) frames is copied before delivery; a failed copy is
        // dropped, and so is every block once the lease is invalid.
        device->engine->installTap(tapFrames, output, [lease, onAudio](const AudioBuffer &buffer) {
            if (!lease->isValid())
                return;
            if (auto copied = PCM::copy(buffer))
                onAudio(*copied);
        });
        // Set right after installing, so close removes the tap even if a later step fails.
        device->tapped = true;
        if (auto valid = check(); !valid)
            return valid;

        progress(QStringLiteral("Starting microphone hardware…"));
        if (auto started = device->engine->start(); !started)
            return std::unexpected(started.error());
        return check();
    };
    std::function<void()> cleanup = [device = m_device] { device->close(); };
    auto starting = m_worker.start<AudioCaptureError>(std::move(lease), std::move(cancel), std::move(operation),
                                                      std::move(cleanup));
    co_return co_await awaitNamed(starting);
}

QCoro::Task<void> MicrophoneCapture::stop()
{
    std::function<void()> close = [device = m_device] { device->close(); };
    // The close is queued on the worker, behind any start still running there.
    co_await m_worker.stop(std::move(close));
}

} // namespace brivane
