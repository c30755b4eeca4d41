#pragma once

#include "core/foundation/Json.h"
#include "core/journal/SessionReview.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// Where the review of one recorded session stands. The service sets "queued",
// "running", "ready", "unknown" or another stop value; this program makes "local" and
// "uploading" itself.
struct ReviewState {
    QUuid session_id; // identity
    QString state;
    qint64 completed = 0;
    qint64 total = 0;
    std::optional<QString> error_code;
    std::optional<QString> read_at; // only its presence matters
    std::optional<SessionReview> result;

    // A session that only has the statistics report built on this machine.
    [[nodiscard]] static ReviewState local(const QUuid &id, const SessionReview &review);
    // A finished session whose evidence waits for or is in upload.
    [[nodiscard]] static ReviewState uploading(const QUuid &id);

    // The one-line status shown in the history and the report view.
    [[nodiscard]] QString label() const;
    // A local or ready report the user has not marked read.
    [[nodiscard]] bool unread() const;

    bool operator==(const ReviewState &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewState> fromJson(const QJsonValue &value);
};

} // namespace brivane
