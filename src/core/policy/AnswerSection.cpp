/*
 * Converts one answer section to and from a JSON object with the three string keys kind, title and
 * content. Reading goes through a JsonReader labelled AnswerSection, and its finish call turns the
 * filled section into the returned JsonResult.
 */
#include "core/policy/AnswerSection.h"

namespace brivane {

QJsonObject AnswerSection::toJson() const
{
    return QJsonObject{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
    };
}

JsonResult<AnswerSection> AnswerSection::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("AnswerSection"));
    AnswerSection s;
    s.kind = r.string(QStringLiteral("kind"));
    s.title = r.string(QStringLiteral("title"));
    s.content = r.string(QStringLiteral("content"));
    return r.finish(std::move(s));
}

} // namespace brivane
