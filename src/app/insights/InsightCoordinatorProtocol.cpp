/*
 * Speaks the insights service's HTTP protocol for the coordinator. request builds an authorized
 * call under the conversation API. json reads a whole reply into one object, and route uses it to
 * turn a context into an Interpretation. stream splits a reply into "data: " lines, passes each
 * event through an InsightStreamCursor and hands accepted ones to handleEvent, which traces them,
 * updates the draft and the run record, and ends the stream on a terminal event. account folds
 * usage events into the run's costs, timings and token counts, sharing the usage counters and
 * m_costsComplete with the rest of the coordinator.
 */
#include "app/insights/InsightCoordinator.h"

#include "core/foundation/Uuid.h"
#include "core/insights/InsightStreamCursor.h"
#include "core/insights/StreamLineSplitter.h"

#include <cmath>
#include <limits>

namespace brivane {

namespace {

// request gives each call a 60 s transfer limit and a 125 s overall limit, which is just above the
// coordinator's 120 s watchdogLimit.
constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr auto sessionTimeout = std::chrono::seconds(125);

// The service's dictionaries are read loosely: a member of another JSON type is absent.
std::optional<QString> looseString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Only JSON numbers are considered, and json::toInteger has the final say: a number it does not
// turn into an integer reads as absent.
std::optional<qint64> looseInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const auto integer = json::toInteger(value);
    return integer ? std::optional<qint64>(*integer) : std::nullopt;
}

std::optional<double> looseNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Clamps instead of wrapping: max + 1 gives max, and min + (-1) gives min. The usage counters and
// token totals depend on this so a huge reported value cannot turn negative.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Phase times add up to at most the largest double, which the run's file can still hold.
double saturatingSum(double a, double b)
{
    const double sum = a + b;
    if (std::isfinite(sum))
        return sum;
    return sum > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
}

// A value that cannot be encoded becomes an empty string, because the result only feeds traces and
// event logs.
QString compactText(const QJsonValue &value)
{
    const auto bytes = encodeJson(value);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// JSON text whose top level must be an object or an array; an array reads as an empty
// object.
std::expected<QJsonObject, JsonError> parseObjectOrArray(QByteArrayView text)
{
    auto parsed = parseJson(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    if (parsed->isObject())
        return parsed->toObject();
    if (parsed->isArray())
        return QJsonObject {};
    return std::unexpected(JsonError {QStringLiteral("The reply is not a JSON object or array.")});
}

} // namespace

// The URL is the base plus "/api/conversation/" plus path, so "route" becomes
// "<base>/api/conversation/route". The bearer token is whatever route last stored in m_token. A
// body turns the call into a JSON POST. An encoding failure is returned before anything is sent.
std::expected<HttpRequest, InsightError> InsightCoordinator::request(
    const QString &path, const std::optional<QJsonObject> &body) const
{
    HttpRequest request;
    request.url = QUrl(m_baseUrl + QStringLiteral("/api/conversation/") + path);
    request.transferTimeout = requestTimeout;
    request.resourceTimeout = sessionTimeout;
    request.header("Authorization", "Bearer " + m_token.toUtf8());
    if (body) {
        auto bytes = encodeJson(*body);
        if (!bytes)
            return std::unexpected(InsightError(bytes.error()));
        request.method = "POST";
        request.header("Content-Type", "application/json");
        request.body = std::move(*bytes);
    }
    return request;
}

QCoro::Task<InsightCoordinator::StreamResult> InsightCoordinator::json(
    QString path, std::optional<QJsonObject> body, CancelToken cancel)
{
    // Guards the object across the waits below; after the body has been read, a destroyed
    // coordinator reports Cancelled.
    QPointer<InsightCoordinator> self(this);
    auto built = request(path, body);
    if (!built)
        co_return std::unexpected(built.error());
    std::shared_ptr<InsightTransport> network = m_network;
    std::unique_ptr<ReplyStream> reply = network->open(std::move(*built), cancel);
    auto head = reply->status();
    const auto status = co_await std::move(head);
    if (!status)
        co_return std::unexpected(InsightError(status.error()));
    QByteArray bytes;
    // The whole body is read before the status is examined, so error replies can still carry their
    // message.
    for (;;) {
        auto next = reply->next();
        auto piece = co_await std::move(next);
        if (!piece)
            co_return std::unexpected(InsightError(piece.error()));
        if (piece->end)
            break;
        bytes += piece->bytes;
    }
    if (!self)
        co_return std::unexpected(InsightError(Cancelled {}));
    // A 200 reply must be a JSON object or array. Any other status returns the reply's string
    // "error" member, or REQUEST_FAILED when it has none.
    if (*status == 200) {
        auto object = parseObjectOrArray(bytes);
        if (!object)
            co_return std::unexpected(InsightError(object.error()));
        co_return std::move(*object);
    }
    const auto parsed = parseJson(bytes);
    if (parsed && parsed->isObject() && parsed->toObject().value(QStringLiteral("error")).isString())
        co_return std::unexpected(InsightError(AppError {parsed->toObject().value(QStringLiteral("error")).toString()}));
    co_return std::unexpected(InsightError(AppError {QStringLiteral("REQUEST_FAILED")}));
}

QCoro::Task<InsightCoordinator::StreamResult> InsightCoordinator::stream(
    QString path, QJsonObject body, QUuid id, CancelToken task)
{
    QPointer<InsightCoordinator> self(this);
    // Every stream call counts one expected usage report before anything can fail. handleEvent
    // counts one received report for each usage event.
    m_expectedUsage = saturatingAdd(m_expectedUsage, 1);
    auto built = request(path, body);
    if (!built)
        co_return std::unexpected(built.error());
    std::shared_ptr<InsightTransport> network = m_network;
    std::unique_ptr<ReplyStream> reply = network->open(std::move(*built), task);
    auto head = reply->status();
    const auto status = co_await std::move(head);
    if (!status)
        co_return std::unexpected(InsightError(status.error()));
    // A non-200 status ends the stream at once, without reading the body.
    if (*status != 200)
        co_return std::unexpected(InsightError(AppError {QStringLiteral("Insights unavailable")}));

    const QJsonObject snapshot = body.value(QStringLiteral("snapshot")).toObject();
    // The cursor is seeded with the snapshot's questionRevision from the request body. It is
    // absent when there is no snapshot or the value is not an integer.
    InsightStreamCursor cursor(id, looseInteger(snapshot, QStringLiteral("questionRevision")));
    StreamLineSplitter lines;
    static const QByteArray prefix = QByteArrayLiteral("data: ");
    bool ended = false;
    // Complete lines are drained before the next piece is fetched. After the end piece, finish
    // flushes any last partial line, one final drain runs, and then the loop breaks.
    for (;;) {
        while (lines.hasLine()) {
            const QByteArray line = lines.takeLine();
            // Checked for every line: cancellation, a destroyed coordinator, or a different run
            // now held in m_id all end the stream as Cancelled, so a stale stream never touches
            // the current run.
            if (task.isCancelled() || !self || self->m_id != id)
                co_return std::unexpected(InsightError(Cancelled {}));
            // Lines that are not "data: " lines, and lines at or over the splitter's limit, are
            // skipped.
            if (!line.startsWith(prefix) || line.size() >= StreamLineSplitter::maxLineBytes)
                continue;
            // A single malformed data line ends the whole stream with a parse error rather than
            // being skipped.
            auto event = parseObjectOrArray(QByteArrayView(line).sliced(prefix.size()));
            if (!event)
                co_return std::unexpected(InsightError(event.error()));
            // Events the cursor rejects, judged by operation, attempt, sequence, type and question
            // revision, are dropped silently.
            if (!cursor.accept(looseString(*event, QStringLiteral("operationID")),
                    looseString(*event, QStringLiteral("attemptID")), looseInteger(*event, QStringLiteral("sequence")),
                    looseString(*event, QStringLiteral("type")),
                    looseInteger(*event, QStringLiteral("questionRevision")))) {
                continue;
            }
            if (auto result = handleEvent(path, id, *event))
                co_return std::move(*result);
        }
        if (ended)
            break;
        auto next = reply->next();
        auto piece = co_await std::move(next);
        if (!self || task.isCancelled())
            co_return std::unexpected(InsightError(Cancelled {}));
        if (!piece)
            co_return std::unexpected(InsightError(piece.error()));
        if (piece->end) {
            lines.finish();
            ended = true;
        } else {
            lines.push(piece->bytes);
        }
    }
    // Reached only when the reply ends without a completed, failed or cancelled event.
    co_return std::unexpected(InsightError(AppError {QStringLiteral("UNKNOWN_RESULT")}));
}

std::optional<InsightCoordinator::StreamResult> InsightCoordinator::handleEvent(
    const QString &path, const QUuid &id, const QJsonObject &event)
{
    const QString attemptText = event.value(QStringLiteral("attemptID")).toString();
    // An attempt id that does not parse becomes a null QUuid in the trace.
    const QUuid attempt = parseUuid(attemptText).value_or(QUuid());
    const QString type = event.value(QStringLiteral("type")).toString();
    // Only the research path is traced as research; every other path, including python, counts as
    // insights.
    const ContextWorkload workload
        = path == QStringLiteral("research") ? ContextWorkload::research : ContextWorkload::insights;
    const QJsonValue prompt = event.value(QStringLiteral("prompt"));
    if ((prompt.isObject() || prompt.isArray()) && onTrace) {
        onTrace(ModelTraceEvent {
            attempt, id, workload, QString(), ModelTraceEvent::Phase::request, compactText(prompt), std::nullopt,
            std::nullopt});
    }
    // Terminal events are traced as a response with status 200 when completed, and as a failure
    // otherwise. phaseMs is converted to seconds, so 2500 becomes 2.5.
    const bool terminal = type == QStringLiteral("completed") || type == QStringLiteral("failed")
        || type == QStringLiteral("cancelled");
    if (terminal && onTrace) {
        const bool completed = type == QStringLiteral("completed");
        const std::optional<double> phaseMs = looseNumber(event, QStringLiteral("phaseMs"));
        onTrace(ModelTraceEvent {attempt, id, workload, QString(),
            completed ? ModelTraceEvent::Phase::response : ModelTraceEvent::Phase::failure, compactText(event),
            completed ? std::optional<qint64>(200) : std::nullopt,
            phaseMs ? std::optional<double>(*phaseMs / 1000) : std::nullopt});
    }
    if (type == QStringLiteral("usage") && onEvent)
        onEvent(QStringLiteral("Insights timing & usage"), compactText(event), id);

    // Records model and effort, then opens a phase timing for this attempt with no end time yet;
    // account closes it when the attempt's usage arrives.
    if (type == QStringLiteral("accepted")) {
        const std::optional<QString> model = looseString(event, QStringLiteral("model"));
        const std::optional<QString> effort = looseString(event, QStringLiteral("effort"));
        const double startMs = elapsedMs();
        m_recorder.update(id, [&](InsightRun &run) {
            if (model)
                run.model = *model;
            if (effort)
                run.effort = *effort;
            QList<InsightPhaseTiming> phases = run.phases.value_or(QList<InsightPhaseTiming> {});
            phases.append(InsightPhaseTiming {attemptText, path, startMs, std::nullopt});
            run.phases = std::move(phases);
        });
        persist();
    } else if (type == QStringLiteral("delta")) {
        // Python deltas never reach the draft.
        if (path != QStringLiteral("python")) {
            // Each delta replaces the draft with its own text, and a delta without text empties
            // it.
            setDraft(looseString(event, QStringLiteral("text")).value_or(QString()));
            if (!m_draft.isEmpty()) {
                const double ms = elapsedMs();
                m_recorder.update(id, [ms](InsightRun &run) {
                    // Only the first non-empty text sets firstTextMs; later deltas keep it.
                    if (!run.firstTextMs)
                        run.firstTextMs = ms;
                });
            }
        }
    } else if (type == QStringLiteral("usage")) {
        m_receivedUsage = saturatingAdd(m_receivedUsage, 1);
        account(path, id, event);
        persist();
    } else if (type == QStringLiteral("completed")) {
        return StreamResult(event);
    } else if (type == QStringLiteral("failed") || type == QStringLiteral("cancelled")) {
        // failed and cancelled events both end the stream as an error carrying the event's reason,
        // or "Failed" when it has none.
        return StreamResult(std::unexpected(InsightError(
            AppError {looseString(event, QStringLiteral("reason")).value_or(QStringLiteral("Failed"))})));
    }
    return std::nullopt;
}

void InsightCoordinator::account(const QString &path, const QUuid &id, const QJsonObject &event)
{
    const QString attempt = event.value(QStringLiteral("attemptID")).toString();
    const double now = elapsedMs();
    const bool cacheHit = event.value(QStringLiteral("cacheHit")).isBool() && event.value(QStringLiteral("cacheHit")).toBool();
    const std::optional<double> cost = looseNumber(event, QStringLiteral("estimatedCostUSD"));
    const std::optional<QString> pricing = looseString(event, QStringLiteral("pricingVersion"));
    const std::optional<double> phaseMs = looseNumber(event, QStringLiteral("phaseMs"));
    // Works on a local copy inside the update and writes it back afterwards. This path can only
    // clear the flag, never set it again.
    bool costsComplete = m_costsComplete;
    m_recorder.update(id, [&](InsightRun &run) {
        // Closes the first phase whose attempt id matches this event.
        if (run.phases) {
            for (InsightPhaseTiming &phase : *run.phases) {
                if (phase.attemptID == attempt) {
                    phase.endMs = now;
                    break;
                }
            }
        }
        // Cache hits add no cost and leave completeness untouched.
        if (!cacheHit) {
            // A sum past the range of a double could never be written again: such a cost is
            // refused like a missing one.
            const std::optional<double> total
                = cost ? std::optional<double>(run.estimatedCostUSD.value_or(0) + *cost) : std::nullopt;
            // A cost is kept only when the new total is finite, a pricing version is given, and
            // that version matches any earlier one. Example: 0.02 under version a sets the total
            // to 0.02; a later cost under version b leaves 0.02 and marks costs incomplete.
            if (total && std::isfinite(*total) && pricing && (!run.pricingVersion || run.pricingVersion == pricing)) {
                run.estimatedCostUSD = total;
                run.pricingVersion = pricing;
            } else {
                costsComplete = false;
            }
        }
        // Research overwrites cacheHit, researchMs and searchExecuted (true when toolCalls > 0).
        // Other paths add their phaseMs to synthesisMs.
        if (path == QStringLiteral("research")) {
            run.cacheHit = cacheHit;
            run.researchMs = phaseMs;
            run.searchExecuted = looseInteger(event, QStringLiteral("toolCalls")).value_or(0) > 0;
        } else {
            run.synthesisMs = saturatingSum(run.synthesisMs.value_or(0), phaseMs.value_or(0));
        }
        // A counter changes only when the event carries that key as an integer, and the addition
        // saturates.
        const auto add = [&](const QString &key, std::optional<qint64> &field) {
            if (const auto value = looseInteger(event, key))
                field = saturatingAdd(field.value_or(0), *value);
        };
        add(QStringLiteral("pythonCalls"), run.pythonCalls);
        add(QStringLiteral("inputTokens"), run.inputTokens);
        add(QStringLiteral("outputTokens"), run.outputTokens);
        add(QStringLiteral("cachedTokens"), run.cachedTokens);
        add(QStringLiteral("reasoningTokens"), run.reasoningTokens);
        add(QStringLiteral("toolCalls"), run.toolCalls);
    });
    m_costsComplete = costsComplete;
}

QCoro::Task<std::expected<Interpretation, InsightError>> InsightCoordinator::route(
    QString context, CloudCredential credential, CancelToken cancel)
{
    QPointer<InsightCoordinator> self(this);
    // Stores the credential's token, so this call and every later request carry it.
    m_token = credential.access_token;
    const SteadyClock::Duration began = m_clock->now();
    const QUuid traceId = newUuid();
    // The trace hook and the clock are copied before the wait, so the tracing after it reads no
    // member of the coordinator.
    const auto trace = onTrace;
    const std::shared_ptr<SteadyClock> clock = m_clock;
    const QJsonObject body {
        {QStringLiteral("context"), context},
        {QStringLiteral("previousQuestion"), m_tracker.text()},
        {QStringLiteral("debug"), true},
    };
    auto call = json(QStringLiteral("route"), body, cancel);
    auto reply = co_await std::move(call);
    if (!reply)
        co_return std::unexpected(reply.error());
    // The _debug request and response parts are traced under one fresh id used as both ids, with
    // the elapsed time in seconds counted from before the call.
    const QJsonValue debug = reply->value(QStringLiteral("_debug"));
    if (debug.isObject() && trace) {
        const double elapsed = std::chrono::duration<double>(clock->now() - began).count();
        const QJsonObject parts = debug.toObject();
        for (const auto &[key, phase] : {std::pair {QStringLiteral("request"), ModelTraceEvent::Phase::request},
                 std::pair {QStringLiteral("response"), ModelTraceEvent::Phase::response}}) {
            const QJsonValue part = parts.value(key);
            if (!part.isObject() && !part.isArray())
                continue;
            trace(ModelTraceEvent {traceId, traceId, ContextWorkload::interpret, QString(), phase, compactText(part),
                phase == ModelTraceEvent::Phase::response ? std::optional<qint64>(200) : std::nullopt, elapsed});
        }
    }
    auto interpretation = Interpretation::fromJson(*reply);
    if (!interpretation)
        co_return std::unexpected(InsightError(interpretation.error()));
    co_return std::move(*interpretation);
}

} // namespace brivane
