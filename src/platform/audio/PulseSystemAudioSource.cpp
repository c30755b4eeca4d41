/*
 * Captures system audio from the default sink's monitor through PulseAudio's threaded main loop.
 * Starting creates a loop and a context; the context's ready callback connects a float32 record
 * stream, and the stream's ready callback completes the start promise that the start coroutine
 * awaits. The loop thread passes read data on as AudioBuffers and reports failures through ended.
 * Stop and the destructor first detach every callback under the loop lock, then release the
 * objects, which joins the loop thread, on a QtConcurrent worker. All of these steps share one
 * PulseStreamState held by shared_ptr.
 */
#include "platform/audio/PulseSystemAudioSource.h"

#include "core/async/AwaitNamed.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QtConcurrentRun>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <mutex>
#include <optional>

namespace brivane {

namespace {

using StreamResult = std::expected<void, SystemAudioError>;

// The monitor of whatever sink is the default one.
constexpr const char *monitorSource = "@DEFAULT_MONITOR@";

SystemAudioError pulseError(int code, const QString &what)
{
    return {code, QStringLiteral("%1 (PulseAudio: %2).").arg(what, QString::fromUtf8(pa_strerror(code)))};
}

// The PulseAudio objects of one stream. Pointers are touched only under the main loop's
// lock (the callbacks hold it implicitly); `phase` and the start promise under `mutex`.
struct PulseStreamState {
    enum class Phase { Idle, Starting, Running, Stopped };

    QString server;
    SystemAudioCallbacks callbacks;

    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;

    std::mutex mutex;
    Phase phase = Phase::Idle;
    // This holds a promise only between start() and the first finishStart that follows.
    std::optional<QPromise<StreamResult>> startPromise;

    void finishStart(const StreamResult &result)
    {
        std::lock_guard guard(mutex);
        // Only the first result counts. A later call, such as a stream becoming ready after a
        // stop, finds no promise and does nothing, so the awaiting future gets exactly one result.
        if (!startPromise)
            return;
        startPromise->start();
        startPromise->addResult(result);
        startPromise->finish();
        startPromise.reset();
        // A successful start moves the phase to Running; a failed one moves it to Stopped.
        phase = result ? Phase::Running : Phase::Stopped;
    }

    // The stream ended without being asked to.
    void ended(int code)
    {
        std::unique_lock guard(mutex);
        // While a start is pending, the end becomes that start's failure instead of an onStopped
        // report. The lock is released first because finishStart takes the same non-recursive
        // mutex.
        if (startPromise) {
            guard.unlock();
            finishStart(std::unexpected(pulseError(code, QStringLiteral("System audio could not start"))));
            return;
        }
        // Only a running stream reports an end, so a stream that is idle or already stopped stays
        // quiet.
        if (phase != Phase::Running)
            return;
        phase = Phase::Stopped;
        // onStopped is called without the mutex held, so it may call back into the stream.
        guard.unlock();
        if (callbacks.onStopped)
            callbacks.onStopped(pulseError(code, QStringLiteral("System audio stopped")));
    }
};

void readAvailable(pa_stream *stream, size_t, void *userdata)
{
    auto *state = static_cast<PulseStreamState *>(userdata);
    const AudioFormat format{SystemAudioSource::sampleRate, SystemAudioSource::channelCount,
                             AudioSampleFormat::Float32, true};
    // Drains everything that is readable. Each pa_stream_peek that yields data must be followed by
    // pa_stream_drop.
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        // Zero bytes means the buffer is empty, and in that case pa_stream_drop must not be
        // called.
        if (bytes == 0)
            return;
        // A hole (no data for this stretch) is skipped, not filled.
        if (data != nullptr && state->callbacks.onAudio) {
            // Frames are rounded down, dropping any trailing partial frame. With 8-byte frames,
            // for example, 100 bytes would give 12 frames and 4 bytes would be dropped.
            const qsizetype frames = qsizetype(bytes) / format.bytesPerFrame();
            if (frames > 0) {
                QByteArray block(static_cast<const char *>(data), frames * format.bytesPerFrame());
                state->callbacks.onAudio(AudioBuffer(format, frames, {block}));
            }
        }
        pa_stream_drop(stream);
    }
}

void streamStateChanged(pa_stream *stream, void *userdata)
{
    auto *state = static_cast<PulseStreamState *>(userdata);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        state->finishStart({});
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The reason for the end is taken from the context's last error.
        state->ended(pa_context_errno(pa_stream_get_context(stream)));
        break;
    default:
        break;
    }
}

void connectRecording(PulseStreamState *state)
{
    // The native-endian float32 spec matches the AudioFormat that readAvailable attaches to each
    // block.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(SystemAudioSource::sampleRate),
                              uint8_t(SystemAudioSource::channelCount)};
    // This runs on the loop thread inside the context's state callback, so the loop lock is
    // already held.
    state->stream = pa_stream_new(state->context, "System audio", &spec, nullptr);
    if (state->stream == nullptr) {
        // A failure here goes through ended, which fails a pending start.
        state->ended(pa_context_errno(state->context));
        return;
    }
    pa_stream_set_state_callback(state->stream, streamStateChanged, state);
    pa_stream_set_read_callback(state->stream, readAvailable, state);

    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // fragsize asks the server to deliver reads about fragmentMs apart. Setting the other fields
    // to -1 keeps the server's defaults, and PA_STREAM_ADJUST_LATENCY lets fragsize set the
    // latency.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(PulseSystemAudioSource::fragmentMs * PA_USEC_PER_MSEC, &spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(state->stream, monitorSource, &attributes, flags) < 0)
        state->ended(pa_context_errno(state->context));
}

void contextStateChanged(pa_context *context, void *userdata)
{
    auto *state = static_cast<PulseStreamState *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connectRecording(state);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        state->ended(pa_context_errno(context));
        break;
    default:
        break;
    }
}

// What is left to release after the callbacks are detached.
struct PulseObjects {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
};

// Detaches every callback from the state (quick; never called on the loop's thread).
PulseObjects detach(PulseStreamState &state)
{
    // The stream pointer is read under the lock because the loop thread sets it in
    // connectRecording.
    PulseObjects objects{state.loop, state.context, nullptr};
    if (state.loop == nullptr)
        return objects;
    pa_threaded_mainloop_lock(state.loop);
    objects.stream = state.stream;
    if (objects.stream != nullptr) {
        pa_stream_set_read_callback(objects.stream, nullptr, nullptr);
        pa_stream_set_state_callback(objects.stream, nullptr, nullptr);
    }
    if (objects.context != nullptr)
        pa_context_set_state_callback(objects.context, nullptr, nullptr);
    pa_threaded_mainloop_unlock(state.loop);
    // Clearing the pointers makes a second detach return no loop, so the matching release does
    // nothing.
    state.loop = nullptr;
    state.context = nullptr;
    state.stream = nullptr;
    return objects;
}

// Disconnects and frees; joins the loop's thread, so it runs off the GUI thread.
void release(PulseObjects objects)
{
    if (objects.loop == nullptr)
        return;
    // The stream and context are disconnected and unreferenced under the lock.
    // pa_threaded_mainloop_stop joins the loop thread and must be called without the lock, so it
    // runs after unlock.
    pa_threaded_mainloop_lock(objects.loop);
    if (objects.stream != nullptr) {
        pa_stream_disconnect(objects.stream);
        pa_stream_unref(objects.stream);
    }
    if (objects.context != nullptr) {
        pa_context_disconnect(objects.context);
        pa_context_unref(objects.context);
    }
    pa_threaded_mainloop_unlock(objects.loop);
    pa_threaded_mainloop_stop(objects.loop);
    pa_threaded_mainloop_free(objects.loop);
}

class PulseSystemAudioStream final : public SystemAudioStream
{
public:
    PulseSystemAudioStream(QString server, SystemAudioCallbacks callbacks)
        : m_state(std::make_shared<PulseStreamState>())
    {
        m_state->server = std::move(server);
        m_state->callbacks = std::move(callbacks);
    }

    ~PulseSystemAudioStream() override
    {
        // Detaches synchronously so that no callback reaches the state after this point. It then
        // fails any pending start so the awaiting coroutine does not hang, and releases the
        // objects on a worker without waiting.
        PulseObjects objects = detach(*m_state);
        m_state->finishStart(std::unexpected(SystemAudioError{SystemAudioError::notRunningCode,
                                                              QStringLiteral("System audio capture was closed.")}));
        if (objects.loop != nullptr)
            (void)QtConcurrent::run([objects] { release(objects); });
    }

    QCoro::Task<StreamResult> startCapture() override { return start(m_state); }
    QCoro::Task<StreamResult> stopCapture() override { return stop(m_state); }

private:
    // Static, holding the state, so a stream destroyed while its caller waits is harmless.
    static QCoro::Task<StreamResult> start(std::shared_ptr<PulseStreamState> state)
    {
        QFuture<StreamResult> future;
        {
            std::lock_guard guard(state->mutex);
            // A second start while one is running or starting is rejected with code 0.
            if (state->phase == PulseStreamState::Phase::Running || state->phase == PulseStreamState::Phase::Starting)
                co_return std::unexpected(SystemAudioError{0, QStringLiteral("System audio capture is already running.")});
            state->phase = PulseStreamState::Phase::Starting;
            state->startPromise.emplace();
            future = state->startPromise->future();
        }
        if (auto opened = open(*state); !opened) {
            // When open fails, the promise is failed and whatever was created is released right
            // away on this thread.
            state->finishStart(std::unexpected(opened.error()));
            release(detach(*state));
        }
        // This waits until finishStart runs, whether from stream ready, a failure, stop or the
        // destructor.
        co_await qCoro(QFuture<void>(future)).waitForFinished();
        // Guards against a future that finished without carrying a result.
        if (future.resultCount() == 0)
            co_return std::unexpected(SystemAudioError{0, QStringLiteral("System audio capture was closed.")});
        co_return future.result();
    }

    static std::expected<void, SystemAudioError> open(PulseStreamState &state)
    {
        state.loop = pa_threaded_mainloop_new();
        if (state.loop == nullptr)
            return std::unexpected(pulseError(PA_ERR_INTERNAL, QStringLiteral("System audio could not start")));
        state.context = pa_context_new(pa_threaded_mainloop_get_api(state.loop), "brivane");
        if (state.context == nullptr)
            return std::unexpected(pulseError(PA_ERR_INTERNAL, QStringLiteral("System audio could not start")));
        // The callback is set before connecting so no state change is missed. The loop thread
        // starts last, so callbacks run only once setup is complete.
        pa_context_set_state_callback(state.context, contextStateChanged, &state);
        const QByteArray server = state.server.toUtf8();
        // An empty address connects to the default server. PA_CONTEXT_NOAUTOSPAWN keeps PulseAudio
        // from starting a daemon.
        if (pa_context_connect(state.context, server.isEmpty() ? nullptr : server.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr)
            < 0)
            return std::unexpected(
                pulseError(pa_context_errno(state.context), QStringLiteral("System audio could not start")));
        if (pa_threaded_mainloop_start(state.loop) < 0)
            return std::unexpected(pulseError(PA_ERR_INTERNAL, QStringLiteral("System audio could not start")));
        return {};
    }

    static QCoro::Task<StreamResult> stop(std::shared_ptr<PulseStreamState> state)
    {
        bool wasRunning = false;
        {
            std::lock_guard guard(state->mutex);
            // A stop during Starting also counts as stopping a running capture.
            wasRunning = state->phase == PulseStreamState::Phase::Running
                || state->phase == PulseStreamState::Phase::Starting;
        }
        // Detaching first means no callback runs while stopping and no onStopped follows. A
        // pending start then fails with notRunningCode.
        const PulseObjects objects = detach(*state);
        state->finishStart(std::unexpected(
            SystemAudioError{SystemAudioError::notRunningCode, QStringLiteral("System audio capture was stopped.")}));
        {
            std::lock_guard guard(state->mutex);
            state->phase = PulseStreamState::Phase::Stopped;
        }
        if (objects.loop != nullptr) {
            auto releasing = QtConcurrent::run([objects] { release(objects); });
            // Awaiting the release means stop completes only after the loop thread has been
            // joined.
            co_await awaitNamed(releasing);
        }
        // Stopping a capture that was not running still cleans up, but reports notRunningCode.
        if (!wasRunning)
            co_return std::unexpected(
                SystemAudioError{SystemAudioError::notRunningCode, QStringLiteral("System audio capture is not running.")});
        co_return StreamResult{};
    }

    std::shared_ptr<PulseStreamState> m_state;
};

} // namespace

PulseSystemAudioSource::PulseSystemAudioSource(QString serverAddress)
    : m_serverAddress(std::move(serverAddress))
{
}

std::expected<std::shared_ptr<SystemAudioStream>, SystemAudioError>
PulseSystemAudioSource::createStream(SystemAudioCallbacks callbacks)
{
    // Each call makes an independent stream with its own state, and this source never returns an
    // error.
    return std::make_shared<PulseSystemAudioStream>(m_serverAddress, std::move(callbacks));
}

} // namespace brivane
