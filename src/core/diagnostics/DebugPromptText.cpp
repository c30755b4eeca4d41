/*
 * Turns a recorded request body into readable text. A JSON object gives an INSTRUCTIONS section
 * from a non-empty string and an INPUT section, either as text or as indented JSON, joined by a
 * blank line. Any other body is shown raw after a note.
 */
#include "core/diagnostics/DebugPromptText.h"

#include "core/foundation/Json.h"

#include <QStringList>

namespace brivane {

QString DebugPromptText::render(const QString &body)
{
    const auto parsed = parseJson(body.toUtf8());
    // A body that does not parse as a JSON object, such as one cut short, is shown as it stands
    // after the note rather than dropped.
    if (!parsed || !parsed->isObject())
        return QStringLiteral("This debug request is truncated or unavailable as JSON. Recorded excerpt:\n\n") + body;
    const QJsonObject object = parsed->toObject();

    QStringList parts;
    const QJsonValue instructions = object.value(QStringLiteral("instructions"));
    if (instructions.isString() && !instructions.toString().isEmpty())
        parts.append(QStringLiteral("INSTRUCTIONS\n") + instructions.toString());
    if (object.contains(QStringLiteral("input"))) {
        const QJsonValue input = object.value(QStringLiteral("input"));
        if (input.isString()) {
            parts.append(QStringLiteral("INPUT\n") + input.toString());
        } else if (const auto text = encodeJsonIndented(input)) {
            parts.append(QStringLiteral("INPUT\n") + QString::fromUtf8(*text));
        }
    }
    // With no instructions and no usable input, a fixed note is returned, never an empty string.
    if (parts.isEmpty())
        return QStringLiteral("No prompt text in this request.");
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace brivane
