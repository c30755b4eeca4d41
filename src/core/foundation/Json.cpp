/*
 * Reads and writes JSON through QJsonDocument, covering cases it does not handle: top-level
 * scalars, lone surrogate escapes, non-finite numbers and whole-number checks. parseJson and
 * encodeJson are the entry points. The json:: converters check one value's type and name where it
 * was found in their error. JsonReader wraps an object: its generated accessors look a key up and
 * convert it, and they record only the first error. After any error, later reads return nothing.
 */
#include "core/foundation/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace brivane {

namespace {

// Names a value's type for error messages; Undefined, as for a missing key, reads as "nothing".
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// parseJsonObject on an array gives "$: expected an object, found an array"; with an empty where
// the prefix is left off.
JsonError mismatch(const QString &where, const char *expected, const QJsonValue &value)
{
    const QString what = QStringLiteral("expected %1, found %2").arg(QLatin1StringView(expected), typeName(value));
    return JsonError{where.isEmpty() ? what : where + QStringLiteral(": ") + what};
}

// Only a Double can fail, as NaN or an infinity does, which JSON has no way to write; arrays and
// objects are walked recursively.
bool allFinite(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (!allFinite(element))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!allFinite(it.value()))
                return false;
        }
        return true;
    }
    default: return true;
    }
}

JsonResult<QByteArray> encode(const QJsonValue &value, QJsonDocument::JsonFormat format)
{
    // A non-finite number anywhere becomes an error before anything is written.
    if (!allFinite(value))
        return std::unexpected(JsonError{QStringLiteral("a number is not finite")});
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(format).trimmed();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(format).trimmed();
    // QJsonDocument holds only containers: write the scalar inside an array and strip it.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output of [v] is v between brackets, so [true] yields true and ["a"] yields "a". A
    // scalar is written compact whatever format was asked for.
    return text.mid(1, text.size() - 2);
}

// The UTF-16 unit written by the escape at `at` (a backslash, "u" and four hex digits), if
// one starts there.
std::optional<char16_t> escapedUnit(QByteArrayView text, qsizetype at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    const char *const digits = text.data() + at + 2;
    std::uint16_t unit = 0;
    const auto [end, failure] = std::from_chars(digits, digits + 4, unit, 16);
    if (failure != std::errc() || end != digits + 4)
        return std::nullopt;
    return char16_t(unit);
}

// Rewrites the escape of each lone surrogate half as that of U+FFFD; an escaped pair
// stays. Qt's reader would keep the half, and it would go out again as an unpaired escape
// that strict readers refuse. A raw half is invalid UTF-8, which the reader refuses
// already. The text keeps its length, so the offsets of parse errors still hold, and it is
// only written to when it holds such an escape.
void replaceLoneSurrogateEscapes(QByteArray &json)
{
    QByteArrayView text(json);
    for (qsizetype at = text.indexOf('\\'); at >= 0; at = text.indexOf('\\', at)) {
        const std::optional<char16_t> unit = escapedUnit(text, at);
        if (!unit || !QChar::isSurrogate(*unit)) {
            at += 2; // another escape (an escaped backslash too) or no half
            continue;
        }
        if (QChar::isHighSurrogate(*unit)) {
            if (const std::optional<char16_t> next = escapedUnit(text, at + 6); next && QChar::isLowSurrogate(*next)) {
                at += 12;
                continue;
            }
        }
        char *const data = json.data();
        std::memcpy(data + at + 2, "fffd", 4);
        // The view is rebuilt because data() may detach a shared buffer and move it.
        text = QByteArrayView(data, json.size());
        at += 6;
    }
}

} // namespace

JsonResult<QJsonValue> parseJson(QByteArrayView text)
{
    // The text is copied because the surrogate rewrite writes to it.
    QByteArray bytes = text.toByteArray();
    replaceLoneSurrogateEscapes(bytes);
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Success means an object or an array, and the value is returned as whichever it is.
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    // A top-level scalar: parse it as the only element of an array.
    const QByteArray trimmed = bytes.trimmed();
    // A text that begins with a bracket already failed as a container. A bare scalar is wrapped
    // instead, so 42 is parsed as [42] and yields 42.
    if (!trimmed.isEmpty() && trimmed.front() != '{' && trimmed.front() != '[') {
        QJsonParseError inner{};
        document = QJsonDocument::fromJson("[" + trimmed + "]", &inner);
        // Requiring one element refuses text such as 1,2, which would parse as two.
        if (inner.error == QJsonParseError::NoError && document.array().size() == 1)
            return document.array().at(0);
    }
    // The first parse's error is reported. Its offset fits the caller's text, because the
    // surrogate rewrite keeps the length.
    return std::unexpected(JsonError{QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString())});
}

JsonResult<QJsonObject> parseJsonObject(QByteArrayView text)
{
    auto value = parseJson(text);
    if (!value)
        return std::unexpected(value.error());
    if (!value->isObject())
        return std::unexpected(mismatch(QStringLiteral("$"), "an object", *value));
    return value->toObject();
}

JsonResult<QByteArray> encodeJson(const QJsonValue &value)
{
    return encode(value, QJsonDocument::Compact);
}

JsonResult<QByteArray> encodeJsonIndented(const QJsonValue &value)
{
    return encode(value, QJsonDocument::Indented);
}

// Each slash gets the \/ escape that JSON allows for it: a/b becomes a\/b.
QByteArray escapeForwardSlashes(QByteArray json)
{
    return json.replace("/", "\\/");
}

namespace json {

JsonResult<QString> toString(const QJsonValue &value, const QString &where)
{
    if (!value.isString())
        return std::unexpected(mismatch(where, "a string", value));
    return value.toString();
}

JsonResult<double> toDouble(const QJsonValue &value, const QString &where)
{
    if (!value.isDouble())
        return std::unexpected(mismatch(where, "a number", value));
    return value.toDouble();
}

JsonResult<qint64> toInteger(const QJsonValue &value, const QString &where)
{
    if (!value.isDouble())
        return std::unexpected(mismatch(where, "an integer", value));
    // toInteger falls back to its default when the number is not a whole qint64: two
    // different defaults tell a real value from the fallback.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // For 2.5, a is 0 and b is 1, so it is refused; 7 gives 7 from both, and 0 gives 0 from both.
    if (a != b)
        return std::unexpected(JsonError{(where.isEmpty() ? QString() : where + QStringLiteral(": "))
                                         + QStringLiteral("expected an integer, found %1").arg(value.toDouble())});
    return a;
}

JsonResult<bool> toBool(const QJsonValue &value, const QString &where)
{
    if (!value.isBool())
        return std::unexpected(mismatch(where, "a boolean", value));
    return value.toBool();
}

JsonResult<QUuid> toUuid(const QJsonValue &value, const QString &where)
{
    // A non-string fails with the string mismatch, as the message for a UUID expected.
    auto text = toString(value, where);
    if (!text)
        return std::unexpected(text.error());
    auto id = parseUuid(*text);
    if (!id)
        return std::unexpected(JsonError{(where.isEmpty() ? QString() : where + QStringLiteral(": "))
                                         + QStringLiteral("\"%1\" is not a UUID").arg(*text)});
    return *id;
}

QJsonArray fromStrings(const QStringList &values)
{
    QJsonArray array;
    for (const QString &value : values)
        array.append(value);
    return array;
}

} // namespace json

// A non-object records its error here, so every later lookup returns nothing.
JsonReader::JsonReader(const QJsonValue &value, const QString &path)
    : m_path(path)
{
    if (value.isObject())
        m_object = value.toObject();
    else
        m_error = mismatch(path, "an object", value);
}

bool JsonReader::has(const QString &key) const
{
    // Null counts as absent, the same as in lookup.
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}

void JsonReader::fail(const QString &key, const QString &why)
{
    failWith(JsonError{where(key) + QStringLiteral(": ") + why});
}

void JsonReader::failWith(const JsonError &error)
{
    // Only the first error is kept, so the message names the earliest bad field.
    if (!m_error)
        m_error = error;
}

QString JsonReader::where(const QString &key) const
{
    // The path "$" and the key "id" give "$.id".
    return m_path + u'.' + key;
}

std::optional<QJsonValue> JsonReader::lookup(const QString &key, bool required)
{
    // Once an error is recorded, reads stop looking, so one failure does not set off more
    // messages.
    if (m_error)
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        // A missing or null optional key gives none and records nothing.
        if (required)
            fail(key, value.isNull() ? QStringLiteral("required value is null") : QStringLiteral("required key is missing"));
        return std::nullopt;
    }
    return value;
}

// Each use defines a required and an optional accessor. When optValueImpl gives none, value_or
// makes the required one return a default-constructed Type: an empty string, 0, false, or a null
// UUID.
#define BRIVANE_JSON_ACCESSORS(Type, name, optName, convert)                \
    Type JsonReader::name(const QString &key)                               \
    {                                                                       \
        return optValueImpl<Type>(key, convert, true).value_or(Type{});     \
    }                                                                       \
    std::optional<Type> JsonReader::optName(const QString &key)             \
    {                                                                       \
        return optValueImpl<Type>(key, convert, false);                     \
    }

namespace {
// The converters pass an empty where, so their messages carry no location of their own, such as
// "expected a string, found a number".
const auto convertFn_string = [](const QJsonValue &v) { return json::toString(v, QString()); };
const auto convertFn_number = [](const QJsonValue &v) { return json::toDouble(v, QString()); };
const auto convertFn_integer = [](const QJsonValue &v) { return json::toInteger(v, QString()); };
const auto convertFn_boolean = [](const QJsonValue &v) { return json::toBool(v, QString()); };
const auto convertFn_uuid = [](const QJsonValue &v) { return json::toUuid(v, QString()); };
const auto convertFn_objectValue = [](const QJsonValue &v) -> JsonResult<QJsonObject> {
    if (!v.isObject())
        return std::unexpected(mismatch(QString(), "an object", v));
    return v.toObject();
};
// Elements are checked in order, and the first non-string stops the conversion with its index, as
// in "[2]: expected a string, found null".
const auto convertFn_stringList = [](const QJsonValue &v) -> JsonResult<QStringList> {
    if (!v.isArray())
        return std::unexpected(mismatch(QString(), "an array", v));
    QStringList out;
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto text = json::toString(array.at(i), QStringLiteral("[%1]").arg(i));
        if (!text)
            return std::unexpected(text.error());
        out.append(*text);
    }
    return out;
};
} // namespace

BRIVANE_JSON_ACCESSORS(QString, string, optString, convertFn_string)
BRIVANE_JSON_ACCESSORS(double, number, optNumber, convertFn_number)
BRIVANE_JSON_ACCESSORS(qint64, integer, optInteger, convertFn_integer)
BRIVANE_JSON_ACCESSORS(bool, boolean, optBoolean, convertFn_boolean)
BRIVANE_JSON_ACCESSORS(QUuid, uuid, optUuid, convertFn_uuid)
BRIVANE_JSON_ACCESSORS(QStringList, stringList, optStringList, convertFn_stringList)
BRIVANE_JSON_ACCESSORS(QJsonObject, objectValue, optObjectValue, convertFn_objectValue)

#undef BRIVANE_JSON_ACCESSORS

} // namespace brivane
