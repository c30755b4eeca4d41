/*
 * Turns a failed reply body into a user message: the string "error" field of a JSON object, or the
 * fixed unavailable text otherwise.
 */
#include "core/preparation/PreparationError.h"

#include "core/foundation/Json.h"

namespace brivane {

PreparationError PreparationError::fromBody(QByteArrayView body)
{
    auto object = parseJsonObject(body);
    if (object) {
        const QJsonValue error = object->value(QStringLiteral("error"));
        // An "error" that is not a string, such as a number or null, falls through to the fixed
        // text.
        if (error.isString())
            return {error.toString()};
    }
    return {unavailableText};
}

} // namespace brivane
