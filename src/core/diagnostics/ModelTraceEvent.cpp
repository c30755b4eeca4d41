/*
 * Masks an access token inside trace bodies and converts a trace phase to and from its case name.
 * redact() replaces the secret as written, then in the forms it takes inside a JSON string, so a
 * token echoed in a body is masked however it was encoded.
 */
#include "core/diagnostics/ModelTraceEvent.h"

#include "core/foundation/Json.h"

namespace brivane {

QString ModelTraceEvent::redact(const QString &text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    const QString mask = QStringLiteral("[REDACTED]");
    QString result = text;
    result.replace(secret, mask);

    const auto encoded = encodeJson(QJsonValue(secret));
    if (!encoded)
        return result;
    // The encoding is a quoted JSON string, so dropping its first and last byte keeps only the
    // escaped content: for a secret a"b that is a\"b.
    const QByteArray plain = encoded->mid(1, encoded->size() - 2);
    const QByteArray slashed = escapeForwardSlashes(plain);
    for (const QByteArray &form : {slashed, plain}) {
        const QString escaped = QString::fromUtf8(form);
        // A form equal to the secret was already replaced above, so it is skipped.
        if (escaped != secret)
            result.replace(escaped, mask);
    }
    return result;
}

QString rawValue(ModelTraceEvent::Phase phase)
{
    switch (phase) {
    case ModelTraceEvent::Phase::request:
        return QStringLiteral("request");
    case ModelTraceEvent::Phase::response:
        return QStringLiteral("response");
    case ModelTraceEvent::Phase::failure:
        return QStringLiteral("failure");
    }
    return {};
}

std::optional<ModelTraceEvent::Phase> modelTracePhaseFromRaw(QStringView raw)
{
    for (auto phase : {ModelTraceEvent::Phase::request, ModelTraceEvent::Phase::response,
                       ModelTraceEvent::Phase::failure}) {
        // The comparison is exact and case-sensitive: "Request" gives no phase.
        if (raw == rawValue(phase))
            return phase;
    }
    return std::nullopt;
}

} // namespace brivane
