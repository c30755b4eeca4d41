#pragma once

#include "core/foundation/Json.h"
#include "core/insights/InsightOutcome.h"
#include "core/insights/InsightPhaseTiming.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// The diagnostic record of one insight run. Durations are milliseconds from the run's
// start; times are ISO 8601 UTC texts with whole seconds.
struct InsightRun {
    QUuid id;
    QUuid questionID;
    qint64 questionRevision = 0;
    QString question;
    QString model = QStringLiteral("gpt-6-luna");
    QString effort = QStringLiteral("medium");
    std::optional<bool> pythonRequested;
    std::optional<qint64> pythonCalls;
    bool searchRequested = false;
    bool searchExecuted = false;
    bool cacheHit = false;
    std::optional<InsightOutcome> outcome;
    std::optional<QString> reason;
    double elapsedMs = 0;
    std::optional<double> firstTextMs;
    std::optional<double> displayedMs;
    std::optional<double> researchMs;
    std::optional<double> synthesisMs;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> cachedTokens;
    std::optional<qint64> reasoningTokens;
    std::optional<qint64> toolCalls;
    std::optional<QUuid> sessionID;
    std::optional<QString> startedAt;
    std::optional<QString> endedAt;
    std::optional<QString> policyVersion = QStringLiteral("insights-v1");
    std::optional<QList<InsightPhaseTiming>> phases;
    std::optional<bool> usageComplete;
    std::optional<double> estimatedCostUSD;
    std::optional<QString> pricingVersion;
    QList<QUuid> quickPromptIDs;

    // A run as it starts: the given fields, every other field at its initial value, and
    // `startedAt` taken from `now`.
    [[nodiscard]] static InsightRun make(const QUuid &id, const QUuid &questionID, qint64 questionRevision,
        const QString &question, bool searchRequested, const QDateTime &now = QDateTime::currentDateTimeUtc());

    bool operator==(const InsightRun &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<InsightRun> fromJson(const QJsonValue &value);
};

} // namespace brivane
