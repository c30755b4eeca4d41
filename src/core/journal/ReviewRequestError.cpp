/*
 * Converts the review service's failure body to and from JSON. error is read as a string, and
 * dispatched is an optional boolean that toJson writes through putOptional.
 */
#include "core/journal/ReviewRequestError.h"

namespace brivane {

QJsonObject ReviewRequestError::toJson() const
{
    QJsonObject object {{QStringLiteral("error"), error}};
    json::putOptional(object, QStringLiteral("dispatched"), dispatched);
    return object;
}

JsonResult<ReviewRequestError> ReviewRequestError::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewRequestError"));
    ReviewRequestError e;
    e.error = r.string(QStringLiteral("error"));
    e.dispatched = r.optBoolean(QStringLiteral("dispatched"));
    return r.finish(std::move(e));
}

} // namespace brivane
