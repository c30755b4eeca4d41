#pragma once

#include "core/async/SteadyClock.h"
#include "core/capture/ScreenObservation.h"
#include "platform/ocr/TextRecognizer.h"

#include <QCoroTask>
#include <QImage>
#include <QThreadPool>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

namespace brivane {

// Turns screenshots into screen observations, doing as little as it can: a tiny grey
// thumbnail decides whether the screen changed, recognition runs only for settled
// changes, forced reads or every 5 s, and an observation comes back only when the text or
// the picture really changed. Nothing (no observation) means nothing new.
//
// Each processor runs its work one call at a time on its own worker thread; its state
// lives there. Destroying it asks a running recognition to stop and returns at once; the
// worker winds down on its own.
class OCRProcessor
{
public:
    using Result = std::expected<std::optional<ScreenObservation>, TextRecognitionError>;

    static constexpr QSize changeSignatureSize {96, 54};
    static constexpr QSize visualSignatureSize {192, 108};
    // Recognition runs at least this often while the screen is unchanged.
    static constexpr double readFloorSeconds = 5;
    // A picture whose signature moved more than this (mean, 0 to 1) has changed.
    static constexpr double visualChangeLevel = 0.012;
    // Text of at most this many characters without a picture is too little to report.
    static constexpr qsizetype tooLittleCharacters = 14;

    explicit OCRProcessor(
        std::shared_ptr<TextRecognizer> recognizer, std::shared_ptr<SteadyClock> clock = SteadyClock::monotonic());
    ~OCRProcessor();
    OCRProcessor(const OCRProcessor &) = delete;
    OCRProcessor &operator=(const OCRProcessor &) = delete;

    // `force` reads and reports even an unchanged screen and marks the result manual;
    // `visual` allows picture crops; `language` is the recognition locale. Fails with the
    // recogniser's error.
    [[nodiscard]] QCoro::Task<Result> process(QImage image, bool force, bool visual, QString language);

private:
    struct State;

    std::shared_ptr<TextRecognizer> m_recognizer;
    std::shared_ptr<SteadyClock> m_clock;
    std::shared_ptr<State> m_state;
    std::stop_source m_stop;
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace brivane
