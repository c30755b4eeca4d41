/*
 * Turns a model name and a workload into the figures and text of one request: the reasoning effort
 * sent, the context window, the reply time-out, the ladder of render targets, the fit test and the
 * calibration factor. The payload is built as a QJsonObject, and its JSON text is then wrapped by
 * callHead and callTail into the endpoint's call body. calibrated takes the factor stored from
 * earlier replies, so each reply can only keep or raise it.
 */
#include "core/modelservice/RequestBudget.h"

#include "core/modelservice/ModelCatalogue.h"

#include <algorithm>

namespace brivane::RequestBudget {

namespace {

constexpr double generateResponseTimeoutSeconds = 120;
constexpr double responseTimeoutSecondsDefault = 35;

} // namespace

QString effectiveEffort(const QString &model, const std::optional<QString> &effort)
{
    // An effort the caller names always wins, whatever the model.
    if (effort)
        return *effort;
    // Both the current and the retired Luna model get noEffort's text; every other model gets
    // "low".
    if (model == modelcatalogue::lunaModel || model == modelcatalogue::retiredLunaModel)
        return modelcatalogue::noEffort.toString();
    return QStringLiteral("low");
}

qint64 contextWindow(const QString &model)
{
    // Every catalogue model, and the retired Luna model, has the large window; any other name
    // falls back to the default.
    if (model == modelcatalogue::retiredLunaModel || modelcatalogue::models().contains(model))
        return largeContextWindow;
    return defaultContextWindow;
}

double responseTimeoutSeconds(ContextWorkload workload)
{
    return workload == ContextWorkload::generate ? generateResponseTimeoutSeconds : responseTimeoutSecondsDefault;
}

std::array<std::optional<qint64>, selectionCount> selectionTargets(ContextWorkload workload, qint64 firstEstimate)
{
    const bool generate = workload == ContextWorkload::generate;
    std::optional<qint64> first;
    if (firstEstimate >= softLimit(workload))
        first = compactedTarget(workload);
    // Every later target is fixed. For generate the ladder is 40000, 20000, then 0; for other
    // workloads it is 8000, 4000, then 0.
    return {first, generate ? 40000 : 8000, generate ? 20000 : 4000, 0};
}

bool fits(qint64 inputTokens, ContextWorkload workload, qint64 maxTokens, const QString &model)
{
    // Example: with the default window of 128000, 16000 output tokens and the 8000 margin, at most
    // 104000 input tokens fit, and hardLimit may lower that further.
    return inputTokens <= hardLimit(workload)
        && inputTokens + maxTokens + outputSafetyMarginTokens <= contextWindow(model);
}

double calibrated(std::optional<double> previous, qint64 inputTokens, qint64 localEstimate)
{
    // An estimate of 0 is treated as 1, so nothing divides by zero. Example: 11000 reported for
    // 10000 estimated gives 1.1 × 1.1 = 1.21.
    const double ratio = static_cast<double>(inputTokens) / static_cast<double>(std::max<qint64>(localEstimate, 1))
        * calibrationMargin;
    // With a stored 1.3, a new 1.21 keeps 1.3. On the first reply, a ratio under 1 is raised to 1.
    return previous ? std::max(*previous, ratio) : std::max(ratio, 1.0);
}

QJsonObject payload(const QString &model, const QString &instructions, const QJsonValue &input,
    const QString &schemaName, const QJsonObject &schema, const QString &effort)
{
    return QJsonObject {
        {QStringLiteral("model"), model},
        {QStringLiteral("instructions"), instructions},
        {QStringLiteral("input"), input},
        {QStringLiteral("text"),
            QJsonObject {{QStringLiteral("format"),
                QJsonObject {
                    {QStringLiteral("type"), QStringLiteral("json_schema")},
                    {QStringLiteral("name"), schemaName},
                    {QStringLiteral("strict"), true},
                    {QStringLiteral("schema"), schema},
                }}}},
        {QStringLiteral("reasoning"), QJsonObject {{QStringLiteral("effort"), effort}}},
    };
}

QByteArray callHead(bool countOnly)
{
    return countOnly ? QByteArrayLiteral("{\"countOnly\":true,\"payload\":")
                     : QByteArrayLiteral("{\"countOnly\":false,\"payload\":");
}

QByteArray callTail(ContextWorkload workload)
{
    // The workload's raw value goes between the quotes as Latin-1 bytes, with no JSON escaping.
    return ",\"workload\":\"" + rawValue(workload).toLatin1() + "\"}";
}

} // namespace brivane::RequestBudget
