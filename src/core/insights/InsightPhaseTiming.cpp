/*
 * Converts one phase timing to JSON and back. endMs is written only when it is set, so an open
 * phase round-trips with no end.
 */
#include "core/insights/InsightPhaseTiming.h"

namespace brivane {

QJsonObject InsightPhaseTiming::toJson() const
{
    QJsonObject o {
        {QStringLiteral("attemptID"), attemptID},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("startMs"), startMs},
    };
    json::putOptional(o, QStringLiteral("endMs"), endMs);
    return o;
}

JsonResult<InsightPhaseTiming> InsightPhaseTiming::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("InsightPhaseTiming"));
    InsightPhaseTiming t;
    t.attemptID = r.string(QStringLiteral("attemptID"));
    t.phase = r.string(QStringLiteral("phase"));
    // The start and end times are doubles in milliseconds, so fractional milliseconds survive a
    // round trip.
    t.startMs = r.number(QStringLiteral("startMs"));
    t.endMs = r.optNumber(QStringLiteral("endMs"));
    return r.finish(std::move(t));
}

} // namespace brivane
