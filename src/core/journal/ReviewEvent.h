#pragma once

#include "core/foundation/Json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivane {

// One recorded event of a live session: a line of the journal's events file, an element
// of an uploaded chunk or of an evidence page. JSON keys are the field names below; the
// optional ones are left out when absent.
struct ReviewEvent {
    // Upper-case UUID text, unique within the journal.
    QString id;
    // Write position in the journal, from 0.
    qint64 sequence = 0;
    // Seconds on the session clock.
    double time = 0;
    // "transcript", "prompt", "screen", "decision", "request", "response", "failure",
    // "insight", "lifecycle", or another kind carried as it is.
    QString kind;
    QString title;
    // Masked before it is journaled.
    QString body;
    // Milliseconds from the journal's opening to its acceptance of the event.
    std::optional<double> observed_ms;
    std::optional<double> duration_ms;
    std::optional<qint64> status_code;
    // Upper-case UUID texts of the model request and of the trace group.
    std::optional<QString> requestID;
    std::optional<QString> groupID;

    // Longest session time an event built here may carry: seven days.
    static constexpr double maxTime = 604800.0;

    ReviewEvent() = default;
    // A new event with a fresh id; a negative or NaN time becomes 0, a larger one than
    // maxTime becomes maxTime. The optional measurements stay absent.
    ReviewEvent(qint64 sequence, double time, QString kind, QString title, QString body,
                std::optional<QString> requestID = std::nullopt, std::optional<QString> groupID = std::nullopt);

    [[nodiscard]] static JsonResult<ReviewEvent> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const ReviewEvent &) const = default;
};

} // namespace brivane
