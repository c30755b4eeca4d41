/*
 * Reads text from screen images on a single worker thread and decides whether each reading is new.
 * process takes the time on the calling thread and hands the image to State on the worker, which
 * skips recognition when the screen signature has not changed and the read floor has not passed.
 * Recognized lines are then arranged, normalized and optionally paired with a cropped picture, and
 * compared with the previous text and visual signature to drop repeats. The result is nothing for
 * no news, an empty observation when the screen emptied, a new observation, or the recognizer's
 * error.
 */
#include "app/capture/OCRProcessor.h"

#include "app/capture/ScreenPicture.h"
#include "core/capture/ScreenTextLayout.h"
#include "core/foundation/Sha256.h"
#include "core/foundation/TextUnits.h"
#include "core/model/ScreenStabilizer.h"
#include "core/policy/ScreenTextPolicy.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace brivane {

namespace {

const QString ocrUncertainty = QStringLiteral("OCR uncertainty");

} // namespace

// Touched only on the processor's worker thread.
struct OCRProcessor::State {
    ScreenStabilizer stabilizer;
    QString previousText;
    QByteArray previousVisual;
    double lastRead = 0;

    Result process(const QImage &image, bool force, bool visual, const QString &language, double now,
        TextRecognizer &recognizer, std::stop_token stop)
    {
        const QByteArray signature = ScreenPicture::greySignature(image, changeSignatureSize);
        // An image that gives no signature is never read.
        if (signature.isEmpty())
            return std::nullopt;
        const bool changed = stabilizer.shouldRead(signature, now);
        // Recognition runs when forced, when the stabilizer reports a change, or when
        // readFloorSeconds have passed since the last read.
        if (!force && !changed && now - lastRead < readFloorSeconds)
            return std::nullopt;
        // Updated before recognizing, so a failed recognition still counts as a read.
        lastRead = now;
        auto lines = recognizer.recognize(image, language, std::move(stop));
        if (!lines)
            return std::unexpected(lines.error());
        return processRecognized(image, std::move(*lines), force, visual);
    }

    std::optional<ScreenObservation> processRecognized(
        const QImage &image, QList<ScreenTextLine> lines, bool force, bool visual)
    {
        const ScreenTextLayout layout = ScreenTextLayout::arrange(std::move(lines));
        const QString rawText = layout.rawText();
        const QString text = ScreenTextPolicy::normalized(rawText);
        const std::optional<QString> reason
            = visual ? ScreenTextPolicy::imageReason(rawText, layout.uncertain, force) : std::nullopt;

        QImage crop;
        if (const auto rect = ScreenTextLayout::pixelCrop(layout.region, image.size()))
            crop = image.copy(*rect);
        const QByteArray signature
            = reason && !crop.isNull() ? ScreenPicture::greySignature(crop, visualSignatureSize) : QByteArray();

        bool visualChanged = false;
        // The picture is compared only when there is a reason other than OCR uncertainty and a
        // signature; otherwise the text alone decides.
        if (reason && *reason != ocrUncertainty && !signature.isEmpty()) {
            // A size mismatch, such as the first picture against an empty previous one, counts as
            // changed without comparing.
            if (signature.size() != previousVisual.size()) {
                visualChanged = true;
            } else {
                visualChanged = ScreenTextLayout::meanDifference(signature, previousVisual) > visualChangeLevel;
                // The same text with a picture that changed by no more than visualChangeLevel is a
                // repeat, dropped unless forced.
                if (!force && text == previousText && !visualChanged)
                    return std::nullopt;
            }
        } else if (!force && text == previousText) {
            return std::nullopt;
        }

        std::optional<ScreenImage> picture;
        if (reason && !crop.isNull())
            picture = ScreenPicture::encode(crop, *reason);

        // Too little text and no picture: one empty observation is returned to mark that the
        // screen emptied, then nothing until something is seen again.
        if (graphemeCount(rawText) <= tooLittleCharacters && !picture) {
            if (previousText.isEmpty() && previousVisual.isEmpty())
                return std::nullopt;
            previousText.clear();
            previousVisual.clear();
            return ScreenObservation {};
        }

        previousText = text;
        if (!reason)
            previousVisual.clear();
        else if (previousVisual.isEmpty() || visualChanged || force)
            previousVisual = signature;
        std::optional<QString> visualIdentity;
        if (!previousVisual.isEmpty())
            visualIdentity = sha256Hex(QByteArrayView(previousVisual));
        // The identity covers the text and the picture's hash, so the same text beside a different
        // picture gets a different identity.
        const QString identity = sha256Hex(text + visualIdentity.value_or(QString()));
        return ScreenObservation {rawText, std::move(picture), identity, force, visualIdentity};
    }
};

OCRProcessor::OCRProcessor(std::shared_ptr<TextRecognizer> recognizer, std::shared_ptr<SteadyClock> clock)
    : m_recognizer(std::move(recognizer))
    , m_clock(std::move(clock))
    , m_state(std::make_shared<State>())
    , m_worker(std::make_unique<QThreadPool>())
{
    // One thread, so State is only ever touched by one job at a time, in submission order.
    m_worker->setMaxThreadCount(1);
}

OCRProcessor::~OCRProcessor()
{
    m_stop.request_stop();
    // A recognition may take a while to notice the stop; its job holds everything it
    // touches, so the worker is waited for on a thread of the global pool rather than by
    // the caller (the GUI thread). The pool handles no events, so it may end there.
    QThreadPool *worker = m_worker.release();
    QThreadPool::globalInstance()->start([worker] {
        worker->waitForDone();
        delete worker;
    });
}

QCoro::Task<OCRProcessor::Result> OCRProcessor::process(QImage image, bool force, bool visual, QString language)
{
    // The time of the call, read here: the clock belongs to the calling thread.
    const double now = m_clock->nowSeconds();
    // The job captures the state, recognizer and inputs by value and the stop token by copy, so it
    // needs nothing of this object while it runs.
    QFuture<Result> future = QtConcurrent::run(m_worker.get(),
        [state = m_state, recognizer = m_recognizer, stop = m_stop.get_token(), image = std::move(image), force, visual,
            language = std::move(language),
            now]() -> Result { return state->process(image, force, visual, language, now, *recognizer, stop); });
    // Nothing of this object is touched after the wait: it may be gone by then.
    co_return co_await future;
}

} // namespace brivane
