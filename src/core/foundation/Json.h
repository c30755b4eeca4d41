#pragma once

#include "core/foundation/Uuid.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <type_traits>

namespace brivane {

// A decoding or encoding failure. The message names the key path, so a failure deep in
// a document still says where it happened.
struct JsonError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const JsonError &) const = default;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// Parses JSON text: an object, an array or a top-level scalar.
[[nodiscard]] JsonResult<QJsonValue> parseJson(QByteArrayView text);
// Parses JSON text that must be an object.
[[nodiscard]] JsonResult<QJsonObject> parseJsonObject(QByteArrayView text);

// Compact UTF-8 text with sorted keys. Fails when any number is not finite: such a
// record is dropped by the caller, never written as null.
[[nodiscard]] JsonResult<QByteArray> encodeJson(const QJsonValue &value);
// Same, pretty-printed with four-space indentation.
[[nodiscard]] JsonResult<QByteArray> encodeJsonIndented(const QJsonValue &value);
// Writes "/" as "\/" in serialised JSON text, for the formats that require it. A "/"
// can only occur inside strings, so a textual replacement is exact.
[[nodiscard]] QByteArray escapeForwardSlashes(QByteArray json);

namespace json {

// Strict scalar readers for one value. `where` names the value in the error.
[[nodiscard]] JsonResult<QString> toString(const QJsonValue &value, const QString &where = QStringLiteral("value"));
[[nodiscard]] JsonResult<double> toDouble(const QJsonValue &value, const QString &where = QStringLiteral("value"));
// An integral number in the 64-bit range: 3.0 passes, 3.5 fails, booleans fail.
[[nodiscard]] JsonResult<qint64> toInteger(const QJsonValue &value, const QString &where = QStringLiteral("value"));
[[nodiscard]] JsonResult<bool> toBool(const QJsonValue &value, const QString &where = QStringLiteral("value"));
[[nodiscard]] JsonResult<QUuid> toUuid(const QJsonValue &value, const QString &where = QStringLiteral("value"));

// Writers for the shapes used everywhere.
[[nodiscard]] inline QJsonValue fromUuid(const QUuid &id) { return uuidUpper(id); }
[[nodiscard]] QJsonArray fromStrings(const QStringList &values);

template <class T, class Encode>
[[nodiscard]] QJsonArray fromList(const QList<T> &values, Encode &&encode)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(QJsonValue(std::invoke(encode, value)));
    return array;
}

template <class T, class Encode>
[[nodiscard]] QJsonObject fromMap(const QMap<QString, T> &values, Encode &&encode)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), QJsonValue(std::invoke(encode, it.value())));
    return object;
}

// Optional values are written only when present.
template <class T, class Encode>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value, Encode &&encode)
{
    if (value)
        object.insert(key, QJsonValue(std::invoke(encode, *value)));
}

template <class T>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QUuid>)
        object.insert(key, fromUuid(*value));
    else if constexpr (std::is_same_v<T, QStringList>)
        object.insert(key, fromStrings(*value));
    else
        object.insert(key, QJsonValue(*value));
}

} // namespace json

// Reads one JSON object strictly. Every accessor returns a value; the first failure is
// remembered and later accessors return defaults, so a decoder reads all its fields and
// then ends with `finish(value)`, which yields the error instead of a half-filled value.
//
//   JsonReader r(json, u"Transcript");
//   Transcript t{r.string(u"id"), ...};
//   return r.finish(std::move(t));
//
// Required keys fail when missing, null or of the wrong type. Optional keys read as
// absent when missing or null and fail when present with the wrong type. Unknown keys are
// ignored.
class JsonReader
{
public:
    explicit JsonReader(const QJsonValue &value, const QString &path = QStringLiteral("$"));

    [[nodiscard]] bool ok() const { return !m_error.has_value(); }
    [[nodiscard]] const std::optional<JsonError> &error() const { return m_error; }
    [[nodiscard]] const QJsonObject &object() const { return m_object; }
    [[nodiscard]] bool has(const QString &key) const;

    // Fails the reader from a decoder's own check (an unknown raw value, a range).
    void fail(const QString &key, const QString &why);

    template <class T>
    [[nodiscard]] JsonResult<T> finish(T &&value) const
    {
        if (m_error)
            return std::unexpected(*m_error);
        return std::forward<T>(value);
    }

    [[nodiscard]] QString string(const QString &key);
    [[nodiscard]] std::optional<QString> optString(const QString &key);
    [[nodiscard]] double number(const QString &key);
    [[nodiscard]] std::optional<double> optNumber(const QString &key);
    [[nodiscard]] qint64 integer(const QString &key);
    [[nodiscard]] std::optional<qint64> optInteger(const QString &key);
    [[nodiscard]] bool boolean(const QString &key);
    [[nodiscard]] std::optional<bool> optBoolean(const QString &key);
    [[nodiscard]] QUuid uuid(const QString &key);
    [[nodiscard]] std::optional<QUuid> optUuid(const QString &key);
    [[nodiscard]] QStringList stringList(const QString &key);
    [[nodiscard]] std::optional<QStringList> optStringList(const QString &key);
    [[nodiscard]] QJsonObject objectValue(const QString &key);
    [[nodiscard]] std::optional<QJsonObject> optObjectValue(const QString &key);

    // An enumeration stored as its raw text; `fromRaw` gives no value for unknown texts.
    template <class E, class FromRaw>
    [[nodiscard]] E enumeration(const QString &key, FromRaw &&fromRaw)
    {
        const auto value = optEnumerationImpl<E>(key, fromRaw, true);
        return value.value_or(E{});
    }
    template <class E, class FromRaw>
    [[nodiscard]] std::optional<E> optEnumeration(const QString &key, FromRaw &&fromRaw)
    {
        return optEnumerationImpl<E>(key, fromRaw, false);
    }

    // A nested value decoded by `decode(const QJsonValue &) -> JsonResult<T>`.
    template <class Decode>
    [[nodiscard]] auto value(const QString &key, Decode &&decode) -> typename std::invoke_result_t<Decode, const QJsonValue &>::value_type
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optValueImpl<T>(key, decode, true).value_or(T{});
    }
    template <class Decode>
    [[nodiscard]] auto optValue(const QString &key, Decode &&decode)
        -> std::optional<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optValueImpl<T>(key, decode, false);
    }

    // An array whose every element is decoded by `decode`; one bad element fails the list.
    template <class Decode>
    [[nodiscard]] auto list(const QString &key, Decode &&decode) -> QList<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optListImpl<T>(key, decode, true).value_or(QList<T>{});
    }
    template <class Decode>
    [[nodiscard]] auto optList(const QString &key, Decode &&decode)
        -> std::optional<QList<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>>
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optListImpl<T>(key, decode, false);
    }

    // An object from text keys to values decoded by `decode`.
    template <class Decode>
    [[nodiscard]] auto map(const QString &key, Decode &&decode)
        -> QMap<QString, typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optMapImpl<T>(key, decode, true).value_or(QMap<QString, T>{});
    }
    template <class Decode>
    [[nodiscard]] auto optMap(const QString &key, Decode &&decode)
        -> std::optional<QMap<QString, typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>>
    {
        using T = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
        return optMapImpl<T>(key, decode, false);
    }

private:
    // The raw value of a key: nullopt when the reader already failed, when the key is
    // missing or null (failing the reader if `required`).
    std::optional<QJsonValue> lookup(const QString &key, bool required);
    [[nodiscard]] QString where(const QString &key) const;
    void failWith(const JsonError &error);

    template <class E, class FromRaw>
    std::optional<E> optEnumerationImpl(const QString &key, FromRaw &fromRaw, bool required)
    {
        const auto raw = lookup(key, required);
        if (!raw)
            return std::nullopt;
        auto text = json::toString(*raw, where(key));
        if (!text) {
            failWith(text.error());
            return std::nullopt;
        }
        std::optional<E> parsed = std::invoke(fromRaw, QStringView(*text));
        if (!parsed)
            fail(key, QStringLiteral("unknown value \"%1\"").arg(*text));
        return parsed;
    }

    template <class T, class Decode>
    std::optional<T> optValueImpl(const QString &key, Decode &decode, bool required)
    {
        const auto raw = lookup(key, required);
        if (!raw)
            return std::nullopt;
        JsonResult<T> decoded = std::invoke(decode, *raw);
        if (!decoded) {
            failWith(JsonError{where(key) + QStringLiteral(": ") + decoded.error().message});
            return std::nullopt;
        }
        return std::move(*decoded);
    }

    template <class T, class Decode>
    std::optional<QList<T>> optListImpl(const QString &key, Decode &decode, bool required)
    {
        const auto raw = lookup(key, required);
        if (!raw)
            return std::nullopt;
        if (!raw->isArray()) {
            fail(key, QStringLiteral("expected an array"));
            return std::nullopt;
        }
        const QJsonArray array = raw->toArray();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            JsonResult<T> decoded = std::invoke(decode, array.at(i));
            if (!decoded) {
                failWith(JsonError{QStringLiteral("%1[%2]: %3").arg(where(key)).arg(i).arg(decoded.error().message)});
                return std::nullopt;
            }
            out.append(std::move(*decoded));
        }
        return out;
    }

    template <class T, class Decode>
    std::optional<QMap<QString, T>> optMapImpl(const QString &key, Decode &decode, bool required)
    {
        const auto raw = lookup(key, required);
        if (!raw)
            return std::nullopt;
        if (!raw->isObject()) {
            fail(key, QStringLiteral("expected an object"));
            return std::nullopt;
        }
        const QJsonObject object = raw->toObject();
        QMap<QString, T> out;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            JsonResult<T> decoded = std::invoke(decode, it.value());
            if (!decoded) {
                failWith(JsonError{QStringLiteral("%1.%2: %3").arg(where(key), it.key(), decoded.error().message)});
                return std::nullopt;
            }
            out.insert(it.key(), std::move(*decoded));
        }
        return out;
    }

    QJsonObject m_object;
    QString m_path;
    std::optional<JsonError> m_error;
};

} // namespace brivane
