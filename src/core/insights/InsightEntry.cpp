#include "core/insights/InsightEntry.h"

namespace brivane {

QJsonObject InsightEntry::toJson() const
{
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("questionID"), json::fromUuid(questionID)},
        {QStringLiteral("questionRevision"), questionRevision},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("bullets"), json::fromStrings(bullets)},
        {QStringLiteral("sources"), json::fromList(sources, &InsightSource::toJson)},
        {QStringLiteral("time"), time},
    };
    json::putOptional(o, QStringLiteral("python"), python, &PythonExecution::toJson);
    json::putOptional(o, QStringLiteral("sections"), sections,
        [](const QList<AnswerSection> &list) { return json::fromList(list, &AnswerSection::toJson); });
    return o;
}

JsonResult<InsightEntry> InsightEntry::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("InsightEntry"));
    InsightEntry e;
    e.python = r.optValue(QStringLiteral("python"), &PythonExecution::fromJson);
    e.id = r.uuid(QStringLiteral("id"));
    e.questionID = r.uuid(QStringLiteral("questionID"));
    e.questionRevision = r.integer(QStringLiteral("questionRevision"));
    e.title = r.string(QStringLiteral("title"));
    e.body = r.string(QStringLiteral("body"));
    e.bullets = r.stringList(QStringLiteral("bullets"));
    e.sections = r.optList(QStringLiteral("sections"), &AnswerSection::fromJson);
    e.sources = r.list(QStringLiteral("sources"), &InsightSource::fromJson);
    e.time = r.number(QStringLiteral("time"));
    return r.finish(std::move(e));
}

} // namespace brivane
