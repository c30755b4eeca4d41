#include "core/diagnostics/DiagnosticPrivacy.h"

#include "core/foundation/UnicodeRegex.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

namespace brivane {

namespace {

const QString redacted = QStringLiteral("[REDACTED]");

const std::array<QRegularExpression, 5> &patterns()
{
    // The bearer token class includes "~+/=" so base64-style tokens are masked whole.
    static const std::array<QRegularExpression, 5> compiled{
        unicodeRegex(QStringLiteral(R"((?i)Bearer\s+[A-Za-z0-9._~+/=-]+)")),
        unicodeRegex(QStringLiteral(R"(\bsk-[A-Za-z0-9_-]{12,})")),
        unicodeRegex(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)")),
        unicodeRegex(QStringLiteral(R"(data:image/[^;,\s]+;base64,[A-Za-z0-9+/=]+)")),
        unicodeRegex(QStringLiteral(
            R"re((?i)(?:"?(?:access_token|refresh_token|api_key|authorization)"?\s*[:=]\s*"?)[^"\s,}]+)re")),
    };
    return compiled;
}

bool isSensitiveKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("access_token"), QStringLiteral("refresh_token"),
                                  QStringLiteral("api_key"), QStringLiteral("authorization"),
                                  QStringLiteral("image_url")};
    return keys.contains(key.toLower());
}

} // namespace

QString DiagnosticPrivacy::redact(const QString &text)
{
    QString result = text;
    for (const QRegularExpression &pattern : patterns())
        result.replace(pattern, redacted);
    return result;
}

QJsonValue DiagnosticPrivacy::sanitize(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return redact(value.toString());
    case QJsonValue::Array: {
        QJsonArray out;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            out.append(sanitize(element));
        return out;
    }
    case QJsonValue::Object: {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            out.insert(it.key(), isSensitiveKey(it.key()) ? QJsonValue(redacted) : sanitize(it.value()));
        return out;
    }
    default:
        return value;
    }
}

} // namespace brivane
