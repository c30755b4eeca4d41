#include "core/model/Transcript.h"

namespace brivane {

QJsonObject Transcript::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("speaker"), rawValue(speaker)},
        {QStringLiteral("text"), text},
        {QStringLiteral("isFinal"), isFinal},
        {QStringLiteral("time"), time},
    };
}

JsonResult<Transcript> Transcript::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Transcript"));
    Transcript t;
    t.id = r.string(QStringLiteral("id"));
    t.speaker = r.enumeration<Speaker>(QStringLiteral("speaker"), speakerFromRaw);
    t.text = r.string(QStringLiteral("text"));
    t.isFinal = r.boolean(QStringLiteral("isFinal"));
    t.time = r.number(QStringLiteral("time"));
    return r.finish(std::move(t));
}

} // namespace brivane
