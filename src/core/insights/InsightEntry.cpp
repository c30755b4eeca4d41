/*
 * Builds insight cards and converts them to and from JSON objects whose keys are the struct's
 * field names.
 */
#include "core/insights/InsightEntry.h"

namespace brivane {

InsightEntry InsightEntry::make(const QUuid &id, const QUuid &questionID, qint64 questionRevision, const QString &title,
    const QString &body, const QStringList &bullets, const QList<InsightSource> &sources,
    const std::optional<QList<AnswerSection>> &sections, double time)
{
    // make leaves python unset. Its parameter order puts sources before sections, which differs
    // from the field order.
    InsightEntry entry;
    entry.id = id;
    entry.questionID = questionID;
    entry.questionRevision = questionRevision;
    entry.title = title;
    entry.body = body;
    entry.bullets = bullets;
    entry.sections = sections;
    entry.sources = sources;
    entry.time = time;
    return entry;
}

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
    // The required keys above are always written, while python and sections go through
    // putOptional.
    json::putOptional(o, QStringLiteral("python"), python, &PythonExecution::toJson);
    // sections is an optional list, so a lambda turns the list into a JSON array with
    // AnswerSection::toJson for each element.
    json::putOptional(o, QStringLiteral("sections"), sections,
        [](const QList<AnswerSection> &list) { return json::fromList(list, &AnswerSection::toJson); });
    return o;
}

JsonResult<InsightEntry> InsightEntry::fromJson(const QJsonValue &value)
{
    // Every field is read through the one reader r, and r.finish builds the JsonResult from the
    // reader's state and the filled entry.
    JsonReader r(value, QStringLiteral("InsightEntry"));
    InsightEntry e;
    // python and sections use the opt readers, matching the two keys that toJson writes through
    // putOptional.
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
