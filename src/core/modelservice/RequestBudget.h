#pragma once

#include "core/modelservice/ContextWorkload.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace brivane::RequestBudget {

// The budget rules of one structured model request: which render targets are tried, when
// the service is asked for an exact count, whether an input fits, and how the local
// estimate is corrected from what the service reports.

// A calibrated estimate this large is always counted exactly.
inline constexpr qint64 exactCountThreshold = 192000;
// Kept free in the model's window beyond the requested output.
inline constexpr qint64 outputSafetyMarginTokens = 8000;
inline constexpr qint64 largeContextWindow = 1050000;
inline constexpr qint64 defaultContextWindow = 128000;
// Observed ratios are raised by this margin before they are stored.
inline constexpr double calibrationMargin = 1.1;
inline constexpr double countTimeoutSeconds = 8;
inline constexpr QStringView countLabel = u"Input token count";
inline constexpr qsizetype selectionCount = 4;

// The model's own default when the caller names no effort.
[[nodiscard]] QString effectiveEffort(const QString &model, const std::optional<QString> &effort);
// Tokens the model can take in and give out together.
[[nodiscard]] qint64 contextWindow(const QString &model);
[[nodiscard]] double responseTimeoutSeconds(ContextWorkload workload);

// The render targets tried in order. The first is no target at all when the whole
// envelope's estimate stays under the workload's soft limit.
[[nodiscard]] std::array<std::optional<qint64>, selectionCount> selectionTargets(
    ContextWorkload workload, qint64 firstEstimate);

// Whether an input of `inputTokens` may be sent with room for `maxTokens` of output.
[[nodiscard]] bool fits(qint64 inputTokens, ContextWorkload workload, qint64 maxTokens, const QString &model);

// The correction factor after a reply reported `inputTokens` for a local estimate of
// `localEstimate`: never lowered, never below 1.
[[nodiscard]] double calibrated(std::optional<double> previous, qint64 inputTokens, qint64 localEstimate);

// The Responses-style payload: model, instructions, input, the strict JSON schema format
// and the reasoning effort. A response call adds "store" and "max_output_tokens".
[[nodiscard]] QJsonObject payload(const QString &model, const QString &instructions, const QJsonValue &input,
    const QString &schemaName, const QJsonObject &schema, const QString &effort);

// The body of one call to the endpoint is {"countOnly", "payload", "workload"}, written
// around the payload's JSON text in QJsonDocument's key order: this head, the payload, the tail.
[[nodiscard]] QByteArray callHead(bool countOnly);
[[nodiscard]] QByteArray callTail(ContextWorkload workload);

} // namespace brivane::RequestBudget
