/*
 * Filters a reply's output items down to one final assistant message and returns the UTF-8 bytes
 * of its output_text parts. An item is a candidate when its type and role are absent or are
 * message and assistant. A phase of final_answer is preferred; only when no candidate has one do
 * the candidates with an absent or null phase count. Most later checks fail with the same
 * ambiguous-answer text. A message with no string output_text part gets its own text instead.
 */
#include "core/modelservice/ResponseOutput.h"

#include <QJsonObject>

namespace brivane {

namespace {

ContextFailure ambiguous()
{
    return ContextFailure::service(
        QStringLiteral("The model returned no unambiguous final answer. No prompt was appended."));
}

// Absent, or the string `expected`.
bool absentOr(const QJsonObject &item, const QString &key, const QString &expected)
{
    const QJsonValue value = item.value(key);
    return value.isUndefined() || (value.isString() && value.toString() == expected);
}

} // namespace

ContextFailure ResponseOutput::structureMismatch()
{
    return ContextFailure::service(QStringLiteral("The model's final answer did not match the expected structure."));
}

std::expected<QByteArray, ContextFailure> ResponseOutput::finalText(const QJsonArray &output)
{
    QList<QJsonObject> candidates;
    for (const QJsonValue &item : output) {
        if (!item.isObject())
            continue;
        const QJsonObject object = item.toObject();
        // Non-object items, and items of another type or role, are dropped here.
        if (absentOr(object, QStringLiteral("type"), QStringLiteral("message"))
            && absentOr(object, QStringLiteral("role"), QStringLiteral("assistant")))
            candidates.append(object);
    }

    QList<QJsonObject> finals;
    for (const QJsonObject &candidate : std::as_const(candidates)) {
        const QJsonValue phase = candidate.value(QStringLiteral("phase"));
        if (phase.isString() && phase.toString() == QStringLiteral("final_answer"))
            finals.append(candidate);
    }
    // Example: a commentary item and a final_answer item give one final. Two items with no phase
    // and no final_answer give two finals, which fails below.
    if (finals.isEmpty()) {
        for (const QJsonObject &candidate : std::as_const(candidates)) {
            const QJsonValue phase = candidate.value(QStringLiteral("phase"));
            if (phase.isUndefined() || phase.isNull())
                finals.append(candidate);
        }
    }
    // Zero finals and several finals both fail the same way.
    if (finals.size() != 1)
        return std::unexpected(ambiguous());

    const QJsonObject &chosen = finals.first();
    // An absent status passes; any other value, such as incomplete, fails.
    if (!absentOr(chosen, QStringLiteral("status"), QStringLiteral("completed")))
        return std::unexpected(ambiguous());
    const QJsonValue content = chosen.value(QStringLiteral("content"));
    if (!content.isArray())
        return std::unexpected(ambiguous());
    const QJsonArray parts = content.toArray();
    // A single non-object part rejects the whole message before any text is read.
    for (const QJsonValue &part : parts) {
        if (!part.isObject())
            return std::unexpected(ambiguous());
    }

    QByteArray text;
    bool collected = false;
    // A refusal part anywhere in the content rejects the message, even when output_text parts are
    // also present.
    for (const QJsonValue &part : parts) {
        const QJsonValue type = part.toObject().value(QStringLiteral("type"));
        if (type.isString() && type.toString() == QStringLiteral("refusal"))
            return std::unexpected(ambiguous());
    }
    // Parts of other types, and output_text parts whose text is not a string, are skipped. The
    // texts are joined in order with no separator.
    for (const QJsonValue &part : parts) {
        const QJsonObject object = part.toObject();
        const QJsonValue type = object.value(QStringLiteral("type"));
        const QJsonValue partText = object.value(QStringLiteral("text"));
        if (type.isString() && type.toString() == QStringLiteral("output_text") && partText.isString()) {
            text += partText.toString().toUtf8();
            collected = true;
        }
    }
    // Reached, for example, with an empty content array.
    if (!collected)
        return std::unexpected(
            ContextFailure::service(QStringLiteral("The model returned no usable final output.")));
    return text;
}

} // namespace brivane
