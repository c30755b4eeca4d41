/*
 * Summarises durations by filtering and sorting a copy, then taking count, mean, median, 95th
 * percentile and maximum from it; the summary converts to and from JSON with each statistic as an
 * optional key.
 */
#include "core/insights/LatencySummary.h"

#include <algorithm>
#include <cmath>

namespace brivane {

LatencySummary LatencySummary::of(const QList<double> &valuesMs)
{
    QList<double> kept;
    kept.reserve(valuesMs.size());
    for (const double value : valuesMs) {
        // NaN, infinities and negatives are dropped, so count can be smaller than the input size.
        if (std::isfinite(value) && value >= 0)
            kept.append(value == 0 ? 0.0 : value); // -0 counts as 0
    }
    std::sort(kept.begin(), kept.end());

    LatencySummary summary;
    summary.count = kept.size();
    // With nothing left, count is 0 and every statistic stays none.
    if (kept.isEmpty())
        return summary;
    const double n = double(kept.size());
    double sum = 0;
    for (const double value : kept)
        sum += value;
    summary.meanMs = sum / n;
    // Nearest rank index ceil(n*0.5)-1: with 4 values it is index 1, the lower middle rather than
    // an average; with 5 values it is index 2.
    summary.p50Ms = kept.at(std::max<qsizetype>(0, qsizetype(std::ceil(n * 0.5)) - 1));
    // Below 20 values p95 stays none; with exactly 20, ceil(19)-1 gives index 18, the second
    // largest.
    if (kept.size() >= 20)
        summary.p95Ms = kept.at(qsizetype(std::ceil(n * 0.95)) - 1);
    summary.maxMs = kept.last();
    return summary;
}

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
