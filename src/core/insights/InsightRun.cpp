/*
 * Creates insight run records and converts them to and from JSON. make fills in the identity, the
 * question and the search flag, and stamps startedAt; every optional field is written only when it
 * is set. fromJson reads the always-written keys with required readers and every other key with an
 * optional reader.
 */
#include "core/insights/InsightRun.h"

namespace brivane {

InsightRun InsightRun::make(const QUuid &id, const QUuid &questionID, qint64 questionRevision, const QString &question,
    bool searchRequested, const QDateTime &now)
{
    InsightRun run;
    run.id = id;
    run.questionID = questionID;
    run.questionRevision = questionRevision;
    run.question = question;
    run.searchRequested = searchRequested;
    // Converted to UTC before formatting, so the ISO text ends in Z; a local 10:00 at UTC+2 is
    // stored as 08:00:00Z.
    run.startedAt = now.toUTC().toString(Qt::ISODate);
    return run;
}

QJsonObject InsightRun::toJson() const
{
    // These keys are always written, and fromJson reads them with required readers. quickPromptIDs
    // becomes an array of UUID strings through json::fromUuid.
    QJsonObject o {
        {QStringLiteral("id"), json::fromUuid(id)},
        {QStringLiteral("questionID"), json::fromUuid(questionID)},
        {QStringLiteral("questionRevision"), questionRevision},
        {QStringLiteral("question"), question},
        {QStringLiteral("model"), model},
        {QStringLiteral("effort"), effort},
        {QStringLiteral("searchRequested"), searchRequested},
        {QStringLiteral("searchExecuted"), searchExecuted},
        {QStringLiteral("cacheHit"), cacheHit},
        {QStringLiteral("elapsedMs"), elapsedMs},
        {QStringLiteral("quickPromptIDs"), json::fromList(quickPromptIDs, &json::fromUuid)},
    };
    json::putOptional(o, QStringLiteral("pythonRequested"), pythonRequested);
    json::putOptional(o, QStringLiteral("pythonCalls"), pythonCalls);
    // outcome is written as its raw name, for example timed_out, which insightOutcomeFromRaw reads
    // back.
    json::putOptional(o, QStringLiteral("outcome"), outcome, [](InsightOutcome v) { return rawValue(v); });
    json::putOptional(o, QStringLiteral("reason"), reason);
    json::putOptional(o, QStringLiteral("firstTextMs"), firstTextMs);
    json::putOptional(o, QStringLiteral("displayedMs"), displayedMs);
    json::putOptional(o, QStringLiteral("researchMs"), researchMs);
    json::putOptional(o, QStringLiteral("synthesisMs"), synthesisMs);
    json::putOptional(o, QStringLiteral("inputTokens"), inputTokens);
    json::putOptional(o, QStringLiteral("outputTokens"), outputTokens);
    json::putOptional(o, QStringLiteral("cachedTokens"), cachedTokens);
    json::putOptional(o, QStringLiteral("reasoningTokens"), reasoningTokens);
    json::putOptional(o, QStringLiteral("toolCalls"), toolCalls);
    json::putOptional(o, QStringLiteral("sessionID"), sessionID);
    // startedAt is optional here even though make always sets it, and fromJson reads it with
    // optString to match.
    json::putOptional(o, QStringLiteral("startedAt"), startedAt);
    json::putOptional(o, QStringLiteral("endedAt"), endedAt);
    json::putOptional(o, QStringLiteral("policyVersion"), policyVersion);
    // phases goes out as an array of InsightPhaseTiming objects, each carrying endMs only when
    // that phase has closed.
    json::putOptional(o, QStringLiteral("phases"), phases,
        [](const QList<InsightPhaseTiming> &list) { return json::fromList(list, &InsightPhaseTiming::toJson); });
    json::putOptional(o, QStringLiteral("usageComplete"), usageComplete);
    json::putOptional(o, QStringLiteral("estimatedCostUSD"), estimatedCostUSD);
    json::putOptional(o, QStringLiteral("pricingVersion"), pricingVersion);
    return o;
}

JsonResult<InsightRun> InsightRun::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("InsightRun"));
    InsightRun run;
    run.id = r.uuid(QStringLiteral("id"));
    run.questionID = r.uuid(QStringLiteral("questionID"));
    run.questionRevision = r.integer(QStringLiteral("questionRevision"));
    run.question = r.string(QStringLiteral("question"));
    run.model = r.string(QStringLiteral("model"));
    run.effort = r.string(QStringLiteral("effort"));
    // Keys are read in a different order from the one toJson writes them in; JSON object keys are
    // unordered, so this does not affect round trips.
    run.pythonRequested = r.optBoolean(QStringLiteral("pythonRequested"));
    run.pythonCalls = r.optInteger(QStringLiteral("pythonCalls"));
    // searchRequested is required, like the searchRequested argument of make.
    run.searchRequested = r.boolean(QStringLiteral("searchRequested"));
    run.searchExecuted = r.boolean(QStringLiteral("searchExecuted"));
    run.cacheHit = r.boolean(QStringLiteral("cacheHit"));
    // optEnumeration is given insightOutcomeFromRaw to turn the stored raw name back into the
    // enum.
    run.outcome = r.optEnumeration<InsightOutcome>(QStringLiteral("outcome"), &insightOutcomeFromRaw);
    run.reason = r.optString(QStringLiteral("reason"));
    run.elapsedMs = r.number(QStringLiteral("elapsedMs"));
    run.firstTextMs = r.optNumber(QStringLiteral("firstTextMs"));
    run.displayedMs = r.optNumber(QStringLiteral("displayedMs"));
    run.researchMs = r.optNumber(QStringLiteral("researchMs"));
    run.synthesisMs = r.optNumber(QStringLiteral("synthesisMs"));
    run.inputTokens = r.optInteger(QStringLiteral("inputTokens"));
    run.outputTokens = r.optInteger(QStringLiteral("outputTokens"));
    run.cachedTokens = r.optInteger(QStringLiteral("cachedTokens"));
    run.reasoningTokens = r.optInteger(QStringLiteral("reasoningTokens"));
    run.toolCalls = r.optInteger(QStringLiteral("toolCalls"));
    run.sessionID = r.optUuid(QStringLiteral("sessionID"));
    run.startedAt = r.optString(QStringLiteral("startedAt"));
    run.endedAt = r.optString(QStringLiteral("endedAt"));
    run.policyVersion = r.optString(QStringLiteral("policyVersion"));
    run.phases = r.optList(QStringLiteral("phases"), &InsightPhaseTiming::fromJson);
    run.usageComplete = r.optBoolean(QStringLiteral("usageComplete"));
    run.estimatedCostUSD = r.optNumber(QStringLiteral("estimatedCostUSD"));
    run.pricingVersion = r.optString(QStringLiteral("pricingVersion"));
    // Each element of quickPromptIDs is converted by json::toUuid.
    run.quickPromptIDs = r.list(QStringLiteral("quickPromptIDs"), [](const QJsonValue &v) { return json::toUuid(v); });
    // r.finish gets the filled run and builds the JsonResult from it and the reader's state.
    return r.finish(std::move(run));
}

} // namespace brivane
