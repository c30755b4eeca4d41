#pragma once

#include "core/capture/ScreenTextLine.h"

#include <QImage>
#include <QList>
#include <QString>

#include <expected>
#include <stop_token>

namespace brivane {

struct TextRecognitionError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const TextRecognitionError &) const = default;
};

// Reads the text lines of a screenshot. Blocking and thread-safe: callers run it on their
// own worker thread, never on the GUI thread. Lines come in no particular order, with
// boxes in normalised lower-left coordinates of the whole image.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;

    // `language` is a recognition locale ("en-US", "zh-Hans"). A stop request ends the
    // work early with an error.
    [[nodiscard]] virtual std::expected<QList<ScreenTextLine>, TextRecognitionError> recognize(
        const QImage &image, const QString &language, std::stop_token stop)
        = 0;
};

} // namespace brivane
