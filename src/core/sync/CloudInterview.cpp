/*
 * Converts one finished-conversation row between the struct and JSON using the backend's column
 * names. The content is nested as its own object, and analysis is the only optional field.
 */
#include "core/sync/CloudInterview.h"

namespace brivane {

QJsonObject CloudInterview::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("company"), company},
        {QStringLiteral("role"), role},
        {QStringLiteral("interviewed_on"), interviewed_on},
        {QStringLiteral("import_hash"), import_hash},
        {QStringLiteral("content"), content.toJson()},
        {QStringLiteral("last_event_seconds"), last_event_seconds},
    };
    // analysis is the only member written through putOptional.
    json::putOptional(o, QStringLiteral("analysis"), analysis, &SessionAnalysis::toJson);
    return o;
}

JsonResult<CloudInterview> CloudInterview::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("CloudInterview"));
    // The keys are read in a different order than toJson writes them. A JSON object has no key
    // order, so this does not matter.
    CloudInterview interview;
    interview.id = r.uuid(QStringLiteral("id"));
    interview.title = r.string(QStringLiteral("title"));
    interview.company = r.string(QStringLiteral("company"));
    interview.role = r.string(QStringLiteral("role"));
    interview.interviewed_on = r.string(QStringLiteral("interviewed_on"));
    interview.import_hash = r.string(QStringLiteral("import_hash"));
    interview.analysis = r.optValue(QStringLiteral("analysis"), &SessionAnalysis::fromJson);
    interview.content = r.value(QStringLiteral("content"), &CloudSessionContent::fromJson);
    // Read as a JSON number into a double; the default is 0.
    interview.last_event_seconds = r.number(QStringLiteral("last_event_seconds"));
    return r.finish(std::move(interview));
}

} // namespace brivane
