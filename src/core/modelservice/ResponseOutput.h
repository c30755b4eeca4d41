#pragma once

#include "core/foundation/Json.h"
#include "core/modelservice/ContextFailure.h"

#include <QByteArray>
#include <QJsonArray>

#include <expected>
#include <functional>

namespace brivane {

// Picks the one final assistant message out of a reply's "output" array and decodes its
// text, which the request's schema made a JSON document, into the caller's structure.
// Anything short of exactly one unambiguous, completed, non-refused final message fails
// with a ContextFailure::service text saying so.
class ResponseOutput
{
public:
    // The final message's "output_text" parts joined: the bytes to decode.
    [[nodiscard]] static std::expected<QByteArray, ContextFailure> finalText(const QJsonArray &output);

    // Decodes with `decode` (a strict JSON decoder of T).
    template <class T>
    [[nodiscard]] static std::expected<T, ContextFailure>
    decode(const QJsonArray &output, const std::function<JsonResult<T>(const QJsonValue &)> &decode)
    {
        auto text = finalText(output);
        if (!text)
            return std::unexpected(text.error());
        const auto parsed = parseJson(*text);
        if (!parsed)
            return std::unexpected(structureMismatch());
        auto value = decode(*parsed);
        if (!value)
            return std::unexpected(structureMismatch());
        return std::move(*value);
    }

    // Decodes with T::fromJson.
    template <class T>
    [[nodiscard]] static std::expected<T, ContextFailure> decode(const QJsonArray &output)
    {
        return decode<T>(output, [](const QJsonValue &value) { return T::fromJson(value); });
    }

private:
    [[nodiscard]] static ContextFailure structureMismatch();
};

} // namespace brivane
