/*
 * Converts an event kind to and from its raw lowercase name, and derives an event's digest, its
 * headed text for the model and its JSON form. The raw name is used in all of these, so renaming a
 * kind changes stored JSON, rendered heads and every hash together.
 */
#include "core/context/ContextEvent.h"

#include "core/foundation/NumberText.h"
#include "core/model/TimeLabel.h"
#include "core/modelservice/ContextTokens.h"

namespace brivane {

QString rawValue(ContextEvent::Kind kind)
{
    switch (kind) {
    case ContextEvent::Kind::interviewer:
        return QStringLiteral("interviewer");
    case ContextEvent::Kind::candidate:
        return QStringLiteral("candidate");
    case ContextEvent::Kind::screen:
        return QStringLiteral("screen");
    case ContextEvent::Kind::ai:
        return QStringLiteral("ai");
    }
    // Reached only for a value outside the four listed kinds, which then gets an empty name.
    return {};
}

std::optional<ContextEvent::Kind> contextEventKindFromRaw(QStringView raw)
{
    for (const auto kind : {ContextEvent::Kind::interviewer, ContextEvent::Kind::candidate, ContextEvent::Kind::screen,
             ContextEvent::Kind::ai}) {
        // The match is exact and case-sensitive; any other text, including an empty one, ends the
        // loop and gives nullopt.
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString ContextEvent::hash() const
{
    // The id is not part of the input, so the digest changes only when kind, time, finality or
    // text changes. Text comes last, so a '|' inside it cannot shift the earlier fields.
    const QString input = rawValue(kind) + u'|' + shortestDoubleText(time) + u'|'
        + (finalized ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + text;
    return ContextTokens::digest(QStringView(input));
}

QString ContextEvent::rendered() const
{
    // Example: a final event with text "x" renders as its label, then ", final]", a line break and
    // "x".
    return label() + (finalized ? QStringLiteral(", final]\n") : QStringLiteral(", PARTIAL]\n")) + text;
}

QString ContextEvent::label() const
{
    return QStringLiteral("[source=") + id + QStringLiteral(", ") + rawValue(kind) + QStringLiteral(", ")
        + timeLabel(time);
}

QJsonObject ContextEvent::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("time"), time},
        {QStringLiteral("text"), text},
        {QStringLiteral("finalized"), finalized},
    };
}

JsonResult<ContextEvent> ContextEvent::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ContextEvent"));
    ContextEvent event {
        r.string(QStringLiteral("id")),
        r.enumeration<Kind>(QStringLiteral("kind"), contextEventKindFromRaw),
        r.number(QStringLiteral("time")),
        r.string(QStringLiteral("text")),
        r.boolean(QStringLiteral("finalized")),
    };
    return r.finish(std::move(event));
}

} // namespace brivane
