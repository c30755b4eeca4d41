#include "core/diagnostics/DiagnosticPrivacy.h"

#include "core/diagnostics/SecretScreen.h"

#include "core/foundation/Json.h"
#include "core/foundation/UnicodeRegex.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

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

// Where the first surrogate unit at or after `from` is; the size when there is none.
// Blocks of eight units without one are passed over whole.
qsizetype surrogateFrom(QStringView text, qsizetype from)
{
    using Block = std::uint16_t __attribute__((vector_size(16)));
    const char16_t *const units = text.utf16();
    qsizetype at = from;
    for (; at + 8 <= text.size(); at += 8) {
        Block block;
        std::memcpy(&block, units + at, sizeof block);
        const auto hits = (block & 0xF800) == 0xD800;
        std::array<std::uint64_t, 2> halves {};
        std::memcpy(halves.data(), &hits, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            break;
    }
    for (; at < text.size(); ++at) {
        if (QChar::isSurrogate(units[at]))
            return at;
    }
    return at;
}

// The text as masking reads it: every lone surrogate becomes U+FFFD. The regular
// expressions match nothing in text that is not valid UTF-16, so a stray half (a JSON
// escape such as "\ud83d" decodes to one) must never reach them. A text without one is
// returned as it is, without a copy.
QString withoutLoneSurrogates(const QString &text)
{
    QString out;
    for (qsizetype at = surrogateFrom(text, 0); at < text.size(); at = surrogateFrom(text, at)) {
        if (QChar::isHighSurrogate(text[at].unicode()) && at + 1 < text.size()
            && QChar::isLowSurrogate(text[at + 1].unicode())) {
            at += 2;
            continue;
        }
        if (out.isNull())
            out = text;
        out[at] = QChar::ReplacementCharacter;
        ++at;
    }
    return out.isNull() ? text : out;
}

// Key names that plainly hold a secret. "tokens" names a count ("input_tokens"), not a
// token.
bool namesSecret(QStringView key)
{
    static const QRegularExpression secret
        = unicodeRegex(QStringLiteral(R"((?i)token(?!s)|secret|password|api[_-]key|authorization)"));
    // Most keys are plain ASCII words: the same test without a search per key. Beyond
    // ASCII, case-insensitive matching has more to it (the Kelvin sign is a "k").
    QVarLengthArray<char, 64> lower;
    for (const QChar c : key) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return secret.match(withoutLoneSurrogates(key.toString())).hasMatch();
        lower.append(static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit));
    }
    const std::string_view text(lower.constData(), static_cast<std::size_t>(lower.size()));
    for (std::size_t at = text.find("token"); at != std::string_view::npos; at = text.find("token", at + 1)) {
        if (at + 5 == text.size() || text[at + 5] != 's')
            return true;
    }
    return text.find("secret") != std::string_view::npos || text.find("password") != std::string_view::npos
        || text.find("api_key") != std::string_view::npos || text.find("api-key") != std::string_view::npos
        || text.find("authorization") != std::string_view::npos;
}

// sanitize()'s keys, compared in lower case as a whole: their value goes whatever it is.
bool isSensitiveKey(const QString &key)
{
    static const QStringList keys {QStringLiteral("access_token"), QStringLiteral("refresh_token"),
        QStringLiteral("api_key"), QStringLiteral("authorization"), QStringLiteral("image_url")};
    return keys.contains(key.toLower());
}

// `text` holds no lone surrogate.
QString maskPlainText(const QString &text)
{
    // Each shape starts with a literal; a text without it is not searched for the shape.
    static const std::array<std::pair<QLatin1StringView, Qt::CaseSensitivity>, 4> literals {{
        {QLatin1StringView("bearer"), Qt::CaseInsensitive},
        {QLatin1StringView("sk-"), Qt::CaseSensitive},
        {QLatin1StringView("eyJ"), Qt::CaseSensitive},
        {QLatin1StringView("data:image/"), Qt::CaseSensitive},
    }};
    QString result = text;
    for (std::size_t i = 0; i < shapes().size(); ++i) {
        if (result.contains(literals[i].first, literals[i].second))
            result.replace(shapes()[i], redacted);
    }

    // The values of keys that name a secret; the key and separator stay. Each search would
    // check the whole text for valid UTF-16 again, which makes a long text with many keys
    // cost the square of its length; the text is valid, so no search checks it.
    const QRegularExpression::MatchOptions checked = QRegularExpression::DontCheckSubjectStringMatchOption;
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (from < result.size()) {
        const QRegularExpressionMatch key
            = keyAndSeparator().match(result, from, QRegularExpression::NormalMatch, checked);
        if (!key.hasMatch())
            break;
        from = key.capturedEnd(0);
        if (!namesSecret(key.capturedView(1)))
            continue;
        const auto valueAt = [&](const QRegularExpression &pattern) {
            return pattern.match(
                result, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption | checked);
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

QString maskText(const QString &text, bool screened);

// Masks a JSON value member by member: strings are masked as texts (JSON inside them
// included), strings under a key that names a secret are replaced whole, numbers, truth
// values and keys stay. `changed` tells whether anything was masked.
QJsonValue maskJson(const QJsonValue &value, bool underSecretKey, bool replaceSensitive, bool &changed)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        QString masked = underSecretKey && !text.isEmpty() ? redacted : maskText(withoutLoneSurrogates(text), true);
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

// Masks JSON text where it stands: a walk over text already known to be valid JSON that
// copies keys, numbers, literals, spacing and member order as written and rewrites only
// the string values that masking changes.
class JsonTextMasker
{
public:
    JsonTextMasker(const QString &text, bool screened)
        : m_text(text)
        , m_screened(screened)
    { }

    // The masked text, or none when nothing changed.
    std::optional<QString> run()
    {
        value(false);
        copySpace();
        if (!m_changed)
            return std::nullopt;
        m_out += QStringView(m_text).mid(m_copied);
        return m_out;
    }

private:
    [[nodiscard]] QChar at() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    void copySpace()
    {
        while (m_pos < m_text.size() && (at() == u' ' || at() == u'\t' || at() == u'\n' || at() == u'\r'))
            ++m_pos;
    }

    // Moves past a string token and returns its decoded text.
    QString string()
    {
        QString decoded;
        ++m_pos; // opening quote
        while (m_pos < m_text.size() && at() != u'"') {
            if (at() != u'\\') {
                // The run up to the next quote or escape, in one piece.
                qsizetype end = m_pos + 1;
                while (end < m_text.size() && m_text.at(end) != u'"' && m_text.at(end) != u'\\')
                    ++end;
                decoded += QStringView(m_text).mid(m_pos, end - m_pos);
                m_pos = end;
                continue;
            }
            const QChar escaped = m_pos + 1 < m_text.size() ? m_text.at(m_pos + 1) : QChar();
            m_pos += 2;
            switch (escaped.unicode()) {
            case u'b':
                decoded += u'\b';
                break;
            case u'f':
                decoded += u'\f';
                break;
            case u'n':
                decoded += u'\n';
                break;
            case u'r':
                decoded += u'\r';
                break;
            case u't':
                decoded += u'\t';
                break;
            case u'u':
                decoded += QChar(char16_t(QStringView(m_text).mid(m_pos, 4).toUShort(nullptr, 16)));
                m_pos += 4;
                break;
            default:
                decoded += escaped; // '"', '\\' and '/'
            }
        }
        ++m_pos; // closing quote
        return decoded;
    }

    void value(bool underSecretKey)
    {
        copySpace();
        const QChar first = at();
        if (first == u'{' || first == u'[') {
            const bool object = first == u'{';
            ++m_pos;
            copySpace();
            while (m_pos < m_text.size() && at() != (object ? u'}' : u']')) {
                bool secret = underSecretKey;
                if (object) {
                    secret = secret || namesSecret(string());
                    copySpace();
                    ++m_pos; // ':'
                }
                value(secret);
                copySpace();
                if (at() == u',')
                    ++m_pos;
                copySpace();
            }
            ++m_pos;
        } else if (first == u'"') {
            const qsizetype start = m_pos;
            // A value that only loses a lone half keeps its escape as written: the half
            // becomes U+FFFD where a masked value is written anew.
            const QString text = withoutLoneSurrogates(string());
            const QString masked = underSecretKey && !text.isEmpty() ? redacted : maskText(text, m_screened);
            if (masked != text)
                replace(start, masked);
        } else {
            // A number or a literal: up to the next delimiter.
            while (m_pos < m_text.size() && at() != u',' && at() != u']' && at() != u'}' && at() != u' '
                && at() != u'\t' && at() != u'\n' && at() != u'\r')
                ++m_pos;
        }
    }

    // Replaces the string token from `start` to the current position by `masked`, encoded
    // as the JSON writer encodes strings.
    void replace(qsizetype start, const QString &masked)
    {
        const QByteArray encoded = QJsonDocument(QJsonArray {masked}).toJson(QJsonDocument::Compact);
        m_out += QStringView(m_text).mid(m_copied, start - m_copied);
        m_out += QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
        m_copied = m_pos;
        m_changed = true;
    }

    const QString &m_text;
    const bool m_screened;
    qsizetype m_pos = 0;
    qsizetype m_copied = 0;
    QString m_out;
    bool m_changed = false;
};

// JSON text (an object or an array, possibly inside a string of other JSON) is masked
// value by value where it stands, so its structure and member order survive; other text
// by the shapes. A screened text in which no rule can match is returned at once. `text`
// holds no lone surrogate.
QString maskText(const QString &text, bool screened)
{
    if (screened && !SecretScreen::mayMatch(text))
        return text;
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.isEmpty() && (trimmed.front() == u'{' || trimmed.front() == u'[')) {
        if (auto parsed = parseJson(text.toUtf8()); parsed && (parsed->isObject() || parsed->isArray()))
            return JsonTextMasker(text, screened).run().value_or(text);
    }
    return maskPlainText(text);
}

} // namespace

QString DiagnosticPrivacy::redact(const QString &text)
{
    return maskText(withoutLoneSurrogates(text), true);
}

QString DiagnosticPrivacy::redactWithoutScreening(const QString &text)
{
    return maskText(withoutLoneSurrogates(text), false);
}

QJsonValue DiagnosticPrivacy::sanitize(const QJsonValue &value)
{
    bool changed = false;
    return maskJson(value, false, true, changed);
}

} // namespace brivane
