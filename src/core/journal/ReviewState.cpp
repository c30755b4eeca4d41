/*
 * Builds the two review states this program makes itself, turns any state into a one-line status,
 * and round-trips a state through JSON. State strings are compared against fixed constants here
 * rather than an enum. label and unread both branch on those constants, so adding a state value
 * means checking both functions.
 */
#include "core/journal/ReviewState.h"

namespace brivane {

namespace {

// These are the state values this program writes or recognizes. Any other value from the service
// falls through to the generic attention label.
const QString stateLocal = QStringLiteral("local");
const QString stateUploading = QStringLiteral("uploading");
const QString stateQueued = QStringLiteral("queued");
const QString stateRunning = QStringLiteral("running");
const QString stateReady = QStringLiteral("ready");
const QString stateUnknown = QStringLiteral("unknown");

} // namespace

ReviewState ReviewState::local(const QUuid &id, const SessionReview &review)
{
    // A local report starts at 0/0 progress with no error or read mark, and carries the review
    // built on this machine as its result.
    return ReviewState {id, stateLocal, 0, 0, std::nullopt, std::nullopt, review};
}

ReviewState ReviewState::uploading(const QUuid &id)
{
    return ReviewState {id, stateUploading, 0, 0, std::nullopt, std::nullopt, std::nullopt};
}

QString ReviewState::label() const
{
    // This is built before the checks although only queued and running use it. For example,
    // completed 3 and total 8 give "3/8".
    const QString progress = QString::number(completed) + u'/' + QString::number(total);
    if (state == stateLocal)
        return QStringLiteral("Local report ready · AI review not enabled");
    if (state == stateUploading)
        return QStringLiteral("Report · uploading evidence");
    if (state == stateQueued)
        return QStringLiteral("Report queued · ") + progress;
    if (state == stateRunning)
        return QStringLiteral("Reviewing · ") + progress;
    // A ready report shows "New" until read_at is set.
    if (state == stateReady)
        return unread() ? QStringLiteral("Report ready · New") : QStringLiteral("Report ready");
    if (state == stateUnknown)
        return QStringLiteral("Report needs attention · execution unknown");
    // Any other state string, such as a service stop value, lands here.
    return QStringLiteral("Report needs attention");
}

bool ReviewState::unread() const
{
    // Only local and ready reports can be unread. read_at is checked for presence alone, never for
    // its content.
    return (state == stateLocal || state == stateReady) && !read_at.has_value();
}

QJsonObject ReviewState::toJson() const
{
    QJsonObject object {
        {QStringLiteral("session_id"), json::fromUuid(session_id)},
        {QStringLiteral("state"), state},
        {QStringLiteral("completed"), completed},
        {QStringLiteral("total"), total},
    };
    json::putOptional(object, QStringLiteral("error_code"), error_code);
    json::putOptional(object, QStringLiteral("read_at"), read_at);
    json::putOptional(object, QStringLiteral("result"), result, &SessionReview::toJson);
    return object;
}

JsonResult<ReviewState> ReviewState::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewState"));
    ReviewState s;
    s.session_id = r.uuid(QStringLiteral("session_id"));
    // state is taken as any string and is not checked against the known values.
    s.state = r.string(QStringLiteral("state"));
    s.completed = r.integer(QStringLiteral("completed"));
    s.total = r.integer(QStringLiteral("total"));
    s.error_code = r.optString(QStringLiteral("error_code"));
    s.read_at = r.optString(QStringLiteral("read_at"));
    s.result = r.optValue(QStringLiteral("result"), &SessionReview::fromJson);
    return r.finish(std::move(s));
}

} // namespace brivane
