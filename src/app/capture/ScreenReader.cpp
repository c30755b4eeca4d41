/*
 * Reads the screen under the pointer, either in a polling loop or as one standalone read. update
 * starts or ends the loop. Each pass picks the display, takes a screenshot under a deadline, runs
 * it through the reader's OCRProcessor and reports any observation. A generation UUID is replaced
 * on every restart and stop, and each loop has its own cancel token, so a pass resuming after an
 * await can tell whether it still belongs to the current run. QPointer checks cover the reader
 * being destroyed, or callbacks calling back into it, while a coroutine is suspended.
 */
#include "app/capture/ScreenReader.h"

#include "core/async/AsyncDeadline.h"
#include "core/async/Sleep.h"
#include "core/capture/AutomaticCapture.h"

#include <QPointer>

namespace brivane {

namespace {

// Maps the source's error into a ScreenReadError, giving the deadline one error type to pass
// through.
QCoro::Task<std::expected<QImage, ScreenReadError>> screenshotOf(
    std::shared_ptr<ScreenSource> source, ShareableDisplay display, QSize size)
{
    auto image = co_await source->screenshot(display, size);
    if (!image)
        co_return std::unexpected(ScreenReadError(image.error()));
    co_return std::move(*image);
}

// The screenshot step raced against its deadline.
struct TakeScreenshot {
    std::shared_ptr<ScreenSource> source;
    ShareableDisplay display;
    QSize size;

    // The token is not passed on; the screenshot itself is not told to stop.
    QCoro::Task<std::expected<QImage, ScreenReadError>> operator()(CancelToken) const
    {
        return screenshotOf(source, display, size);
    }
};

QString readingMode(bool automatic)
{
    return automatic ? QStringLiteral("watching for changes") : QStringLiteral("manual reading");
}

} // namespace

// m_services is declared before m_processor, so it is already set when freshProcessor reads it.
ScreenReader::ScreenReader(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_processor(freshProcessor())
{ }

ScreenReader::~ScreenReader()
{
    endLoop();
}

std::unique_ptr<OCRProcessor> ScreenReader::freshProcessor() const
{
    return std::make_unique<OCRProcessor>(m_services.recognizer, m_services.clock);
}

void ScreenReader::endLoop()
{
    // Cancelling the token ends poll at its next check; resetting the optional lets a later update
    // store a new token.
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
}

void ScreenReader::resetProcessor()
{
    m_processor = freshProcessor();
}

void ScreenReader::update(ShareableContent content, bool automatic)
{
    // With content already set and the mode unchanged, only the content is swapped: the
    // generation, loop and processor stay as they are.
    if (m_content) {
        m_content = std::move(content);
        if (automatic == m_automatic)
            return; // a running loop reads the new content from its next pass on
    }
    m_content = std::move(content);
    // The new generation comes before endLoop, so any pass still awaiting drops its result and its
    // error.
    m_generation = QUuid::createUuid();
    endLoop();
    m_automatic = automatic;
    const QUuid token = m_generation;
    if (onSource) {
        QPointer<ScreenReader> self(this);
        onSource(automatic ? QStringLiteral("Full screen · watching for changes")
                           : QStringLiteral("Full screen · manual reading"));
        // onSource may have destroyed the reader or called stop or update, which changes the
        // generation; in either case this run is abandoned.
        if (!self || m_generation != token)
            return;
    }
    if (automatic) {
        CancelToken cancel;
        // Kept so that endLoop can cancel this loop later.
        m_loop = cancel;
        poll(this, token, cancel, m_services.clock);
    }
}

void ScreenReader::stop()
{
    m_generation = QUuid::createUuid();
    endLoop();
    m_content.reset();
    m_displayID.reset();
    // A fresh processor also forgets the change-detection state of the old run.
    m_processor = freshProcessor();
}

QCoro::Task<void> ScreenReader::poll(
    QPointer<ScreenReader> reader, QUuid token, CancelToken cancel, std::shared_ptr<SteadyClock> clock)
{
    // The first pass starts on the next event-loop turn, after update() has returned;
    // each later one 0.65 s after the previous pass ended.
    auto start = sleepFor(SteadyClock::Duration::zero(), cancel, clock);
    (void)co_await std::move(start);
    // poll is static and does not own the reader, so the reader's survival is rechecked on every
    // pass.
    while (reader && !cancel.isCancelled()) {
        auto pass = reader->capture(false, token, cancel);
        co_await std::move(pass);
        // A loop cancelled during the pass ends at once instead of sleeping first.
        if (cancel.isCancelled())
            co_return;
        auto pause = sleepFor(durationFromSeconds(pollSeconds), cancel, clock);
        (void)co_await std::move(pause);
    }
}

QCoro::Task<std::expected<QImage, ScreenReadError>> ScreenReader::captureImage(
    Services services, ShareableDisplay display, CancelToken cancel)
{
    const QSize size = AutomaticCapture::screenshotSize(display);
    // The screenshot races the deadline on deadlineClock, which the polling clock does not affect.
    auto screenshot = AsyncDeadline::run(screenshotSeconds, QStringLiteral("Full-screen screenshot"), std::move(cancel),
        TakeScreenshot {services.source, display, size}, services.deadlineClock);
    co_return co_await std::move(screenshot);
}

QCoro::Task<void> ScreenReader::capture(bool force, QUuid token, CancelToken cancel)
{
    QPointer<ScreenReader> self(this);
    // Whether this pass still belongs to the current run; `this` is read only while alive.
    const auto current = [&] { return self && m_generation == token && !cancel.isCancelled(); };
    if (!m_content || m_generation != token)
        co_return;
    // Prefers the remembered display ID when choosing from the content and the current layout.
    const auto display = AutomaticCapture::display(*m_content, m_displayID, m_services.source->layout());
    if (!display)
        co_return;
    // The first pass, and any move to another display, replaces the processor, so frames from
    // different displays are never compared.
    if (!m_displayID || *m_displayID != display->id) {
        // Change detection starts over on a new display.
        m_displayID = display->id;
        m_processor = freshProcessor();
        if (onSource) {
            onSource(QStringLiteral("Full screen · display ") + QString::number(display->id) + QStringLiteral(" · ")
                + readingMode(m_automatic));
            if (!current())
                co_return;
        }
    }

    // An error is reported only for a pass that is still current. Afterwards the whole run stops:
    // the loop is cancelled and the content is cleared until the next update. onError may itself
    // have stopped or restarted the reader, so the generation is checked again.
    const auto fail = [&](const ScreenReadError &error) {
        if (!current())
            return;
        if (onError)
            onError(QStringLiteral("Screen capture unavailable · reconnecting automatically. (") + error.description()
                + QStringLiteral(")"));
        if (self && m_generation == token)
            stop();
    };

    auto screenshot = captureImage(m_services, *display, cancel);
    auto image = co_await std::move(screenshot);
    if (!image) {
        fail(image.error());
        co_return;
    }
    // Another pass may have switched the display while this screenshot was pending; this
    // screenshot then belongs to the old display and is dropped.
    if (!current() || m_displayID != display->id)
        co_return;

    // Errors from the processor end the run the same way a screenshot error does.
    auto recognition = m_processor->process(std::move(*image), force, visualEnabled, recognitionLanguage);
    auto result = co_await std::move(recognition);
    if (!result) {
        fail(ScreenReadError(result.error()));
        co_return;
    }
    if (!current() || m_displayID != display->id || !m_content)
        co_return;
    // The pointer may have moved to another screen while the text was being recognised.
    const auto still = AutomaticCapture::display(*m_content, m_displayID, m_services.source->layout());
    if (!still || still->id != display->id)
        co_return;
    // The outer expected holds an optional; an empty optional means the processor saw nothing new.
    if (*result && onObservation)
        onObservation(**result);
}

QCoro::Task<ScreenReader::ReadResult> ScreenReader::captureOnce(
    ShareableContent content, QString language, bool visual, CancelToken cancel) const
{
    // Copied before the first wait: the read must not depend on the reader living on.
    const Services services = m_services;
    // No remembered display: the choice depends only on the content and the current layout.
    const auto display = AutomaticCapture::display(content, std::nullopt, services.source->layout());
    if (!display)
        co_return std::unexpected(ScreenReadError::noDisplay());
    auto screenshot = captureImage(services, *display, cancel);
    auto image = co_await std::move(screenshot);
    if (!image)
        co_return std::unexpected(image.error());
    // Cancellation that comes after a successful screenshot is still honoured before recognition
    // starts.
    if (cancel.isCancelled())
        co_return std::unexpected(ScreenReadError(Cancelled {}));
    // A fresh processor, forced: recognition always runs and nothing is compared with
    // earlier reads.
    OCRProcessor processor(services.recognizer, services.clock);
    // The processor is a local of the coroutine frame and lives through this await.
    auto recognition = processor.process(std::move(*image), true, visual, language);
    auto result = co_await std::move(recognition);
    if (!result)
        co_return std::unexpected(ScreenReadError(result.error()));
    co_return std::move(*result);
}

} // namespace brivane
