/*
 * Serializes the review report and its nested parts to JSON and back, and builds a statistics-only
 * report from a journal's events. local makes two lookup passes with firstByKey. The first pairs
 * each model request with the first response or failure carrying its request ID and classes it as
 * failed or successful. The second pairs each prompt-appended event with the first
 * pipeline-started event of its group to measure waits. The counts and waits become the request
 * metrics, and the coverage gets a fixed list of limitations.
 */
#include "core/journal/SessionReview.h"

#include <QHash>

namespace brivane {

namespace {

// These are the event kinds local matches against ReviewEvent::kind. Events of any other kind are
// ignored by local.
const QString kindRequest = QStringLiteral("request");
const QString kindResponse = QStringLiteral("response");
const QString kindFailure = QStringLiteral("failure");
// Exact token counts go to the model service too, but they are not model requests.
const QString tokenCountPath = QStringLiteral("/input_tokens");
// These titles mark the start of a quick-prompt pipeline and the moment its prompt was appended. A
// wait is the time between the two.
const QString titlePipelineStarted = QStringLiteral("Prompt pipeline · Started");
const QString titlePromptAppended = QStringLiteral("Prompt display · Appended");
// A response with status 400 or above counts as failed even though its kind is response.
constexpr qint64 firstHttpFailureStatus = 400;

// The first event under each key, in journal order.
template <class Keep, class Key>
QHash<QString, const ReviewEvent *> firstByKey(const QList<ReviewEvent> &events, Keep &&keep, Key &&key)
{
    // The index holds pointers into events, so it is valid only while that list lives unchanged.
    // local uses it within the same call.
    QHash<QString, const ReviewEvent *> index;
    for (const ReviewEvent &event : events) {
        if (!keep(event))
            continue;
        const std::optional<QString> &k = key(event);
        // Events with no key are skipped. A later event with a key already seen never replaces the
        // first one, so a request with a response followed by a failure is classed by the
        // response.
        if (k && !index.contains(*k))
            index.insert(*k, &event);
    }
    return index;
}

} // namespace

QJsonObject ReviewRequestMetrics::toJson() const
{
    return QJsonObject {
        {QStringLiteral("model_requests"), model_requests},
        {QStringLiteral("successful_responses"), successful_responses},
        {QStringLiteral("failed_responses"), failed_responses},
        {QStringLiteral("unresolved_requests"), unresolved_requests},
        {QStringLiteral("quick_waits"), quick_waits.toJson()},
    };
}

JsonResult<ReviewRequestMetrics> ReviewRequestMetrics::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewRequestMetrics"));
    ReviewRequestMetrics m;
    m.model_requests = r.integer(QStringLiteral("model_requests"));
    m.successful_responses = r.integer(QStringLiteral("successful_responses"));
    m.failed_responses = r.integer(QStringLiteral("failed_responses"));
    m.unresolved_requests = r.integer(QStringLiteral("unresolved_requests"));
    m.quick_waits = r.value(QStringLiteral("quick_waits"), &LatencySummary::fromJson);
    return r.finish(std::move(m));
}

QJsonObject ReviewCoverage::toJson() const
{
    return QJsonObject {
        {QStringLiteral("recorded_events"), recorded_events},
        {QStringLiteral("reviewed_events"), reviewed_events},
        {QStringLiteral("dropped_events"), dropped_events},
        {QStringLiteral("interrupted"), interrupted},
        {QStringLiteral("limitations"), json::fromStrings(limitations)},
    };
}

JsonResult<ReviewCoverage> ReviewCoverage::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewCoverage"));
    ReviewCoverage c;
    c.recorded_events = r.integer(QStringLiteral("recorded_events"));
    c.reviewed_events = r.integer(QStringLiteral("reviewed_events"));
    c.dropped_events = r.integer(QStringLiteral("dropped_events"));
    c.interrupted = r.boolean(QStringLiteral("interrupted"));
    c.limitations = r.stringList(QStringLiteral("limitations"));
    return r.finish(std::move(c));
}

QJsonObject ReviewUsage::toJson() const
{
    QJsonObject object;
    // An absent count is left off, so a usage with neither count becomes an empty object.
    json::putOptional(object, QStringLiteral("input"), input);
    json::putOptional(object, QStringLiteral("output"), output);
    return object;
}

JsonResult<ReviewUsage> ReviewUsage::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewUsage"));
    ReviewUsage u;
    u.input = r.optInteger(QStringLiteral("input"));
    u.output = r.optInteger(QStringLiteral("output"));
    return r.finish(std::move(u));
}

QJsonObject ReviewFinding::toJson() const
{
    QJsonObject object {
        {QStringLiteral("title"), title},
        {QStringLiteral("dimension"), dimension},
        {QStringLiteral("confidence"), confidence},
        {QStringLiteral("assessment"), assessment},
        {QStringLiteral("suggestion"), suggestion},
        {QStringLiteral("evidence"), json::fromList(evidence, &ReviewEvidence::toJson)},
    };
    json::putOptional(object, QStringLiteral("score"), score);
    return object;
}

JsonResult<ReviewFinding> ReviewFinding::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewFinding"));
    ReviewFinding f;
    f.title = r.string(QStringLiteral("title"));
    f.dimension = r.string(QStringLiteral("dimension"));
    f.score = r.optInteger(QStringLiteral("score"));
    f.confidence = r.string(QStringLiteral("confidence"));
    f.assessment = r.string(QStringLiteral("assessment"));
    f.suggestion = r.string(QStringLiteral("suggestion"));
    f.evidence = r.list(QStringLiteral("evidence"), &ReviewEvidence::fromJson);
    return r.finish(std::move(f));
}

QJsonObject ReviewAssessment::toJson() const
{
    return QJsonObject {
        {QStringLiteral("summary"), summary},
        {QStringLiteral("findings"), json::fromList(findings, &ReviewFinding::toJson)},
        {QStringLiteral("limitations"), json::fromStrings(limitations)},
    };
}

JsonResult<ReviewAssessment> ReviewAssessment::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewAssessment"));
    ReviewAssessment a;
    a.summary = r.string(QStringLiteral("summary"));
    a.findings = r.list(QStringLiteral("findings"), &ReviewFinding::fromJson);
    a.limitations = r.stringList(QStringLiteral("limitations"));
    return r.finish(std::move(a));
}

QJsonObject ReviewPart::toJson() const
{
    QJsonObject object {
        {QStringLiteral("usage"), usage.toJson()},
        {QStringLiteral("stage"), stage},
        {QStringLiteral("index"), index},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
        {QStringLiteral("assessment"), assessment.toJson()},
        {QStringLiteral("model"), model},
        {QStringLiteral("elapsed_ms"), elapsed_ms},
    };
    json::putOptional(object, QStringLiteral("effort"), effort);
    return object;
}

JsonResult<ReviewPart> ReviewPart::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("ReviewPart"));
    ReviewPart p;
    p.usage = r.value(QStringLiteral("usage"), &ReviewUsage::fromJson);
    p.stage = r.string(QStringLiteral("stage"));
    p.index = r.integer(QStringLiteral("index"));
    p.start = r.number(QStringLiteral("start"));
    p.end = r.number(QStringLiteral("end"));
    p.assessment = r.value(QStringLiteral("assessment"), &ReviewAssessment::fromJson);
    p.model = r.string(QStringLiteral("model"));
    p.effort = r.optString(QStringLiteral("effort"));
    p.elapsed_ms = r.number(QStringLiteral("elapsed_ms"));
    return r.finish(std::move(p));
}

SessionReview SessionReview::local(
    const QList<ReviewEvent> &events, qint64 dropped, bool interrupted, const QDateTime &now)
{
    ReviewRequestMetrics metrics;

    // Maps each request ID to its first response or failure event.
    const auto outcomes = firstByKey(
        events, [](const ReviewEvent &e) { return e.kind == kindResponse || e.kind == kindFailure; },
        [](const ReviewEvent &e) -> const std::optional<QString> & { return e.requestID; });
    for (const ReviewEvent &event : events) {
        // A request whose title contains the token-count path is skipped before counting. It is
        // therefore neither a model request nor unresolved.
        if (event.kind != kindRequest || event.title.contains(tokenCountPath))
            continue;
        ++metrics.model_requests;
        // A request without an ID is counted but can never be matched, so it ends up unresolved.
        if (!event.requestID)
            continue;
        const ReviewEvent *outcome = outcomes.value(*event.requestID);
        if (!outcome)
            continue;
        // For example, a response with status_code 429 counts as failed. A response with status
        // 200 or with no status code counts as successful.
        const bool failed
            = outcome->kind == kindFailure || (outcome->status_code && *outcome->status_code >= firstHttpFailureStatus);
        ++(failed ? metrics.failed_responses : metrics.successful_responses);
    }
    // Every successful or failed increment follows a model_requests increment for the same event,
    // so this cannot go negative. For example, 10 requests with 6 successful and 1 failed leave 3
    // unresolved.
    metrics.unresolved_requests = metrics.model_requests - metrics.successful_responses - metrics.failed_responses;

    // Maps each group ID to its first pipeline-started event.
    const auto starts = firstByKey(
        events, [](const ReviewEvent &e) { return e.title == titlePipelineStarted; },
        [](const ReviewEvent &e) -> const std::optional<QString> & { return e.groupID; });
    QList<double> waits;
    for (const ReviewEvent &event : events) {
        // A wait needs a title match, a group ID and an observed time. Without all three, no wait
        // is measured.
        if (event.title != titlePromptAppended || !event.groupID || !event.observed_ms)
            continue;
        const ReviewEvent *start = starts.value(*event.groupID);
        // A start with no time, or one later than the append, yields no wait. For example, a start
        // at 1200 ms and an append at 1650 ms give 450 ms. Several appends in one group are each
        // measured from the same first start.
        if (start && start->observed_ms && *start->observed_ms <= *event.observed_ms)
            waits.append(*event.observed_ms - *start->observed_ms);
    }
    // The list may be empty when no prompt was appended.
    metrics.quick_waits = LatencySummary::of(waits);

    ReviewCoverage coverage;
    // This counts every event passed in, whatever its kind. reviewed_events stays 0 because
    // nothing is scored here.
    coverage.recorded_events = events.size();
    coverage.reviewed_events = 0;
    coverage.dropped_events = dropped;
    coverage.interrupted = interrupted;
    // These three lines are always present. An interrupted session adds a fourth.
    coverage.limitations = {
        QStringLiteral(
            "AI evaluation is not enabled. No answer-quality or assistant-quality score has been generated."),
        QStringLiteral("Detailed text evidence stays on this computer for 30 days. No report evidence was uploaded."),
        QStringLiteral(
            "Audio and screenshot pixels are not retained. Unobserved responses are unknown, not successful."),
    };
    if (interrupted)
        coverage.limitations.append(
            QStringLiteral("The session was interrupted; the captured transcript may be incomplete."));

    SessionReview review;
    review.request_metrics = metrics;
    // parts stays empty, since a local report has no reviewed units.
    review.schema_version = 1;
    review.rubric_version = QStringLiteral("review-v1");
    review.coverage = std::move(coverage);
    // now is converted to UTC before formatting, so the same instant always gives the same ISO
    // string.
    review.created_at = now.toUTC().toString(Qt::ISODate);
    return review;
}

QJsonObject SessionReview::toJson() const
{
    QJsonObject object {
        {QStringLiteral("schema_version"), schema_version},
        {QStringLiteral("rubric_version"), rubric_version},
        {QStringLiteral("parts"), json::fromList(parts, &ReviewPart::toJson)},
        {QStringLiteral("coverage"), coverage.toJson()},
        {QStringLiteral("created_at"), created_at},
    };
    // request_metrics is optional. local always sets it, and toJson writes it through putOptional.
    json::putOptional(object, QStringLiteral("request_metrics"), request_metrics, &ReviewRequestMetrics::toJson);
    return object;
}

JsonResult<SessionReview> SessionReview::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SessionReview"));
    SessionReview s;
    // Only request_metrics is read with an optional reader call. Every other field uses a required
    // one.
    s.request_metrics = r.optValue(QStringLiteral("request_metrics"), &ReviewRequestMetrics::fromJson);
    s.schema_version = r.integer(QStringLiteral("schema_version"));
    s.rubric_version = r.string(QStringLiteral("rubric_version"));
    s.parts = r.list(QStringLiteral("parts"), &ReviewPart::fromJson);
    s.coverage = r.value(QStringLiteral("coverage"), &ReviewCoverage::fromJson);
    s.created_at = r.string(QStringLiteral("created_at"));
    return r.finish(std::move(s));
}

} // namespace brivane
