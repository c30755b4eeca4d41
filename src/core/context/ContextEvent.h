#pragma once

#include "core/foundation/Json.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace brivane {

// One piece of conversation evidence in the session memory: a transcript segment, a
// screen read or an answer shown to the user.
struct ContextEvent {
    enum class Kind {
        interviewer,
        candidate, // the user
        screen,
        ai, // an answer shown to the user
    };

    QString id; // unique within the store
    Kind kind = Kind::interviewer;
    double time = 0; // session clock, seconds
    QString text; // verbatim
    bool finalized = false; // false while a transcript segment may still change

    // SHA-256 over kind, time, finality and text: tells a summary whether the event it
    // covered is still the same.
    [[nodiscard]] QString hash() const;
    // The event as the model reads it, headed by its source, kind, time and finality.
    [[nodiscard]] QString rendered() const;
    // The start of that head: "[source=" + id + ", " + kind + ", " + mm:ss.
    [[nodiscard]] QString label() const;

    bool operator==(const ContextEvent &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ContextEvent> fromJson(const QJsonValue &value);
};

// Said aloud by either side, as opposed to read from the screen or shown as an answer.
[[nodiscard]] constexpr bool isSpeech(ContextEvent::Kind kind)
{
    return kind == ContextEvent::Kind::interviewer || kind == ContextEvent::Kind::candidate;
}

[[nodiscard]] QString rawValue(ContextEvent::Kind kind);
[[nodiscard]] std::optional<ContextEvent::Kind> contextEventKindFromRaw(QStringView raw);

} // namespace brivane
