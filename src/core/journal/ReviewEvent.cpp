/*
 * Builds journal events and converts them to and from JSON. The constructor gives each new event a
 * fresh upper-case id and clamps its time to between 0 and seven days. fromJson takes id and time
 * as stored without clamping, so a decoded event can carry values the constructor would never
 * produce.
 */
#include "core/journal/ReviewEvent.h"

#include "core/foundation/Uuid.h"

#include <cmath>

namespace brivane {

ReviewEvent::ReviewEvent(qint64 sequence, double time, QString kind, QString title, QString body,
                         std::optional<QString> requestID, std::optional<QString> groupID)
    : id(uuidUpper(newUuid()))
    , sequence(sequence)
    , time(std::isnan(time) || time < 0 ? 0.0 : std::min(time, maxTime))
    , kind(std::move(kind))
    , title(std::move(title))
    , body(std::move(body))
    , requestID(std::move(requestID))
    , groupID(std::move(groupID))
{
}

JsonResult<ReviewEvent> ReviewEvent::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewEvent"));
    ReviewEvent event;
    event.id = r.string(QStringLiteral("id"));
    event.sequence = r.integer(QStringLiteral("sequence"));
    event.time = r.number(QStringLiteral("time"));
    event.kind = r.string(QStringLiteral("kind"));
    event.title = r.string(QStringLiteral("title"));
    event.body = r.string(QStringLiteral("body"));
    event.observed_ms = r.optNumber(QStringLiteral("observed_ms"));
    event.duration_ms = r.optNumber(QStringLiteral("duration_ms"));
    event.status_code = r.optInteger(QStringLiteral("status_code"));
    event.requestID = r.optString(QStringLiteral("requestID"));
    event.groupID = r.optString(QStringLiteral("groupID"));
    return r.finish(std::move(event));
}

QJsonObject ReviewEvent::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("time"), time},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
    };
    // The measurements have no constructor parameter, so callers set them on the event afterwards.
    json::putOptional(object, QStringLiteral("observed_ms"), observed_ms);
    json::putOptional(object, QStringLiteral("duration_ms"), duration_ms);
    json::putOptional(object, QStringLiteral("status_code"), status_code);
    json::putOptional(object, QStringLiteral("requestID"), requestID);
    json::putOptional(object, QStringLiteral("groupID"), groupID);
    return object;
}

} // namespace brivane
