/*
 * Converts a shared-knowledge search candidate to and from JSON, with one key per field named as
 * the field. score is read as a general number and coverage as an integer. All six keys are read
 * with non-optional reader calls.
 */
#include "core/knowledge/SharedCandidate.h"

namespace brivane {

QJsonObject SharedCandidate::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("pack_title"), pack_title},
        {QStringLiteral("version_id"), version_id},
        {QStringLiteral("score"), score},
        {QStringLiteral("coverage"), coverage},
    };
}

JsonResult<SharedCandidate> SharedCandidate::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedCandidate"));
    SharedCandidate c;
    c.id = r.string(QStringLiteral("id"));
    c.title = r.string(QStringLiteral("title"));
    c.pack_title = r.string(QStringLiteral("pack_title"));
    c.version_id = r.string(QStringLiteral("version_id"));
    c.score = r.number(QStringLiteral("score"));
    c.coverage = r.integer(QStringLiteral("coverage"));
    return r.finish(std::move(c));
}

} // namespace brivane
