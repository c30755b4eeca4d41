#pragma once

#include "app/capture/OCRProcessor.h"
#include "app/capture/ScreenReadError.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/capture/ScreenObservation.h"
#include "core/capture/ShareableContent.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/screen/ScreenSource.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// Turns the text on the screen under the pointer into observations for the live session.
// The session hands it what may be captured and whether reading is automatic; in automatic
// mode it takes a screenshot every 0.65 s after the previous pass and lets its
// OCRProcessor decide whether anything new is worth reporting. GUI thread only.
//
// Every restart and stop takes a new generation; a capture that began under an older
// generation reports nothing, neither an observation nor an error.
class ScreenReader : public QObject
{
    Q_OBJECT

public:
    using ReadResult = std::expected<std::optional<ScreenObservation>, ScreenReadError>;

    struct Services {
        std::shared_ptr<ScreenSource> source;
        std::shared_ptr<TextRecognizer> recognizer;
        // Uptime: the polling pause and the processor's change timing.
        std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic();
        // Screenshot deadlines.
        std::shared_ptr<SteadyClock> deadlineClock = SteadyClock::continuous();
    };

    static constexpr double pollSeconds = 0.65;
    static constexpr double screenshotSeconds = 8;

    explicit ScreenReader(Services services, QObject *parent = nullptr);
    ~ScreenReader() override;

    // Recognition locale ("en-US", "zh-Hans").
    QString recognitionLanguage = QStringLiteral("en-US");
    // Whether reads may also produce picture crops.
    bool visualEnabled = true;
    std::function<void(const ScreenObservation &)> onObservation;
    std::function<void(const QString &)> onError;
    // What is being read.
    std::function<void(const QString &)> onSource;

    // Stores new content and switches between automatic and manual reading.
    void update(ShareableContent content, bool automatic);
    // Ends the current run: no content, no display, a fresh processor.
    void stop();
    // A fresh processor: the remembered text, picture and stability state are forgotten.
    void resetProcessor();

    [[nodiscard]] const std::optional<ShareableContent> &content() const { return m_content; }
    [[nodiscard]] bool automatic() const { return m_automatic; }
    [[nodiscard]] std::optional<quint32> displayID() const { return m_displayID; }

    // One manual read of the display under the pointer (else the main, else the first),
    // always recognised and reported. Uses none of the reader's state.
    [[nodiscard]] QCoro::Task<ReadResult> captureOnce(
        ShareableContent content, QString language, bool visual, CancelToken cancel = {}) const;

private:
    QCoro::Task<void> capture(bool force, QUuid token, CancelToken cancel);
    static QCoro::Task<void> poll(
        QPointer<ScreenReader> reader, QUuid token, CancelToken cancel, std::shared_ptr<SteadyClock> clock);
    static QCoro::Task<std::expected<QImage, ScreenReadError>> captureImage(
        Services services, ShareableDisplay display, CancelToken cancel);
    [[nodiscard]] std::unique_ptr<OCRProcessor> freshProcessor() const;
    void endLoop();

    Services m_services;
    std::unique_ptr<OCRProcessor> m_processor;
    std::optional<ShareableContent> m_content;
    bool m_automatic = false;
    QUuid m_generation = QUuid::createUuid();
    std::optional<quint32> m_displayID;
    std::optional<CancelToken> m_loop;
};

} // namespace brivane
