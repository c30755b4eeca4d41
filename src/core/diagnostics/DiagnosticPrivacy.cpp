#include "core/diagnostics/DiagnosticPrivacy.h"

#include "core/foundation/Json.h"
#include "core/foundation/UnicodeRegex.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

namespace brivane {

namespace {

const QString redacted = QStringLiteral("[REDACTED]");

const std::array<QRegularExpression, 4> &shapes()
{
    // The bearer token class includes "~+/=" so base64-style tokens are masked whole. No
    // class holds a quote or a backslash, so no match runs across an escaped quote.
    static const std::array<QRegularExpression, 4> compiled {
        unicodeRegex(QStringLiteral(R"((?i)Bearer\s+[A-Za-z0-9._~+/=-]+)")),
        unicodeRegex(QStringLiteral(R"(\bsk-[A-Za-z0-9_-]{12,})")),
        unicodeRegex(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)")),
        unicodeRegex(QStringLiteral(R"re(data:image/[^;,\s"\\]+;base64,[A-Za-z0-9+/=]+)re")),
    };
    return compiled;
}

// A key with its separator in header, form, query or JSON-like text, quotes optionally
// escaped: `key=`, `"key": "`, `\"key\":\"`. The key run is possessive and must start a
// word, so a long run of key characters is scanned once.
const QRegularExpression &keyAndSeparator()
{
    static const QRegularExpression compiled
        = unicodeRegex(QStringLiteral(R"re((?<![A-Za-z0-9_-])\\*"?([A-Za-z0-9_-]++)\\*"?\s*+[:=]\s*+(?:\\*")?)re"));
    return compiled;
}

// The value after a key: up to a quote, white space, comma or closing brace, and never
// past an escaped quote or an escaped backslash.
const QRegularExpression &keyValue()
{
    static const QRegularExpression compiled = unicodeRegex(QStringLiteral(R"re((?:[^"\\\s,}]|\\(?![\\"]))++)re"));
    return compiled;
}

// An authorization value with its scheme ("Basic dXNlcjpwYXNz"): both words are the value.
const QRegularExpression &schemeAndValue()
{
    static const QRegularExpression compiled
        = unicodeRegex(QStringLiteral(R"re([A-Za-z][A-Za-z0-9-]*+[ \t]++(?:[^"\\\s,}]|\\(?![\\"]))++)re"));
    return compiled;
}

// Key names that plainly hold a secret. "tokens" names a count ("input_tokens"), not a
// token.
bool namesSecret(QStringView key)
{
    static const QRegularExpression secret
        = unicodeRegex(QStringLiteral(R"((?i)token(?!s)|secret|password|api[_-]key|authorization)"));
    return secret.match(key).hasMatch();
}

// sanitize()'s keys, compared in lower case as a whole: their value goes whatever it is.
bool isSensitiveKey(const QString &key)
{
    static const QStringList keys {QStringLiteral("access_token"), QStringLiteral("refresh_token"),
        QStringLiteral("api_key"), QStringLiteral("authorization"), QStringLiteral("image_url")};
    return keys.contains(key.toLower());
}

QString maskPlainText(const QString &text)
{
    QString result = text;
    for (const QRegularExpression &shape : shapes())
        result.replace(shape, redacted);

    // The values of keys that name a secret; the key and separator stay.
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (from < result.size()) {
        const QRegularExpressionMatch key = keyAndSeparator().match(result, from);
        if (!key.hasMatch())
            break;
        from = key.capturedEnd(0);
        if (!namesSecret(key.capturedView(1)))
            continue;
        const auto valueAt = [&](const QRegularExpression &pattern) {
            return pattern.match(
                result, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        };
        QRegularExpressionMatch value;
        if (key.capturedView(1).contains(QLatin1StringView("authorization"), Qt::CaseInsensitive))
            value = valueAt(schemeAndValue());
        if (!value.hasMatch())
            value = valueAt(keyValue());
        if (!value.hasMatch())
            continue;
        out += QStringView(result).mid(copied, from - copied);
        out += redacted;
        copied = value.capturedEnd(0);
        from = copied;
    }
    if (copied == 0)
        return result;
    out += QStringView(result).mid(copied);
    return out;
}

QString maskText(const QString &text);

// Masks a JSON value member by member: strings are masked as texts (JSON inside them
// included), strings under a key that names a secret are replaced whole, numbers, truth
// values and keys stay. `changed` tells whether anything was masked.
QJsonValue maskJson(const QJsonValue &value, bool underSecretKey, bool replaceSensitive, bool &changed)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        QString masked = underSecretKey && !text.isEmpty() ? redacted : maskText(text);
        if (masked == text)
            return value;
        changed = true;
        return masked;
    }
    case QJsonValue::Array: {
        QJsonArray out;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            out.append(maskJson(element, underSecretKey, replaceSensitive, changed));
        return out;
    }
    case QJsonValue::Object: {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (replaceSensitive && isSensitiveKey(it.key())) {
                changed = true;
                out.insert(it.key(), redacted);
            } else {
                out.insert(
                    it.key(), maskJson(it.value(), underSecretKey || namesSecret(it.key()), replaceSensitive, changed));
            }
        }
        return out;
    }
    default:
        return value;
    }
}

// JSON text (an object or an array, possibly inside a string of other JSON) is masked
// value by value and written again, so its structure survives; other text by the shapes.
QString maskText(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.isEmpty() && (trimmed.front() == u'{' || trimmed.front() == u'[')) {
        if (auto parsed = parseJson(text.toUtf8()); parsed && (parsed->isObject() || parsed->isArray())) {
            bool changed = false;
            const QJsonValue masked = maskJson(*parsed, false, false, changed);
            if (!changed)
                return text;
            if (auto encoded = encodeJson(masked))
                return QString::fromUtf8(*encoded);
        }
    }
    return maskPlainText(text);
}

} // namespace

QString DiagnosticPrivacy::redact(const QString &text)
{
    return maskText(text);
}

QJsonValue DiagnosticPrivacy::sanitize(const QJsonValue &value)
{
    bool changed = false;
    return maskJson(value, false, true, changed);
}

} // namespace brivane
