#pragma once

#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/screen/ScreenSource.h"

#include <QString>

namespace brivane {

// Why a screen read failed: the caller cancelled it, the screenshot did not arrive in
// time, no display was there, or the screen source or the recogniser failed. The
// description is the text shown to the user.
struct ScreenReadError {
    enum class Kind { cancelled, timedOut, noDisplay, source, recognition };

    Kind kind = Kind::source;
    QString message;

    ScreenReadError(Kind kind, QString message)
        : kind(kind)
        , message(std::move(message))
    { }
    ScreenReadError(Cancelled cancelled)
        : kind(Kind::cancelled)
        , message(cancelled.description())
    { }
    ScreenReadError(const DeadlineError &error)
        : kind(Kind::timedOut)
        , message(error.description())
    { }
    ScreenReadError(const ScreenSourceError &error)
        : kind(Kind::source)
        , message(error.description())
    { }
    ScreenReadError(const TextRecognitionError &error)
        : kind(Kind::recognition)
        , message(error.description())
    { }

    [[nodiscard]] static ScreenReadError noDisplay()
    {
        return {Kind::noDisplay, QStringLiteral("No display is available for a screenshot.")};
    }

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const ScreenReadError &) const = default;
};

} // namespace brivane
