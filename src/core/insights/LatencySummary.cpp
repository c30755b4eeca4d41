#include "core/insights/LatencySummary.h"

namespace brivane {

QJsonObject LatencySummary::toJson() const
{
    QJsonObject o {{QStringLiteral("count"), count}};
    json::putOptional(o, QStringLiteral("meanMs"), meanMs);
    json::putOptional(o, QStringLiteral("p50Ms"), p50Ms);
    json::putOptional(o, QStringLiteral("p95Ms"), p95Ms);
    json::putOptional(o, QStringLiteral("maxMs"), maxMs);
    return o;
}

JsonResult<LatencySummary> LatencySummary::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("LatencySummary"));
    LatencySummary s;
    s.count = r.integer(QStringLiteral("count"));
    s.meanMs = r.optNumber(QStringLiteral("meanMs"));
    s.p50Ms = r.optNumber(QStringLiteral("p50Ms"));
    s.p95Ms = r.optNumber(QStringLiteral("p95Ms"));
    s.maxMs = r.optNumber(QStringLiteral("maxMs"));
    return r.finish(std::move(s));
}

} // namespace brivane
