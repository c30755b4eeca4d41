/*
 * Scripts the conversation service on a FakeHttpServer under "/api/conversation/". It installs
 * handlers or queued replies for registration, routing, per-operation GET, PATCH and cancel, and
 * the streamed kinds. It also builds the server-sent event lines a stream script returns: answer
 * takes operationID and questionRevision from the request body and emits accepted, delta, usage
 * and completed events with rising sequence numbers under a fresh attempt ID.
 */
#include "support/FakeInsightService.h"

#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"

namespace brivane::test {

FakeInsightService::FakeInsightService(FakeHttpServer &server)
    : m_server(server)
{
    // Installs a default registration so operations get a reply without extra scripting;
    // setRegistration replaces it.
    setRegistration(FakeHttpReply::json(
        200, QJsonObject {{QStringLiteral("model"), QStringLiteral("gpt-test")}, {QStringLiteral("effort"), QStringLiteral("high")}}));
}

QString FakeInsightService::path(const QString &relative)
{
    return QStringLiteral("/api/conversation/") + relative;
}

void FakeInsightService::setRegistration(FakeHttpReply reply)
{
    // The reply is captured by value, so every POST gets the same reply, including any delay it
    // carries.
    m_server.setHandler("POST", path(QStringLiteral("operations")), [reply](const RecordedRequest &) { return reply; });
}

void FakeInsightService::enqueueRouting(FakeHttpReply reply)
{
    // Queued, so each reply is used once; after they are used up, the route falls back to 404
    // unless a handler is set.
    m_server.enqueue("POST", path(QStringLiteral("route")), std::move(reply));
}

void FakeInsightService::serveOperation(const QUuid &id, int patchStatus, std::chrono::milliseconds cancelDelay)
{
    const QString operation = path(QStringLiteral("operations/") + uuidUpper(id));
    // GET always reports the state "failed", PATCH answers with patchStatus, and cancel answers
    // 200 after cancelDelay.
    m_server.setHandler("GET", operation, [](const RecordedRequest &) {
        return FakeHttpReply::json(200, QJsonObject {{QStringLiteral("state"), QStringLiteral("failed")}});
    });
    m_server.setHandler("PATCH", operation,
        [patchStatus](const RecordedRequest &) { return FakeHttpReply::json(patchStatus, QJsonObject {}); });
    m_server.setHandler("POST", operation + QStringLiteral("/cancel"),
        [cancelDelay](const RecordedRequest &) { return FakeHttpReply::json(200, QJsonObject {}).after(cancelDelay); });
}

void FakeInsightService::onStream(const QString &kind, StreamScript script)
{
    m_server.setHandler("POST", path(kind), std::move(script));
}

QByteArray FakeInsightService::line(const QJsonObject &event)
{
    // value() throws if encodeJson yields nothing. Each event is one line ending in a single '\n'.
    return QByteArrayLiteral("data: ") + encodeJson(event).value() + '\n';
}

QJsonObject FakeInsightService::event(const QString &operation, const QString &attempt, qint64 sequence,
    const QString &type, std::optional<qint64> revision, const QJsonObject &extra)
{
    // The fixed keys are inserted after `extra`, so they overwrite same-named keys from it.
    QJsonObject object = extra;
    object.insert(QStringLiteral("operationID"), operation);
    object.insert(QStringLiteral("attemptID"), attempt);
    object.insert(QStringLiteral("sequence"), sequence);
    object.insert(QStringLiteral("type"), type);
    if (revision)
        object.insert(QStringLiteral("questionRevision"), *revision);
    return object;
}

QString FakeInsightService::operationOf(const RecordedRequest &request)
{
    // A missing or non-string operationID gives an empty string.
    return request.jsonBody().value(QStringLiteral("operationID")).toString();
}

std::optional<qint64> FakeInsightService::revisionOf(const RecordedRequest &request)
{
    const QJsonValue revision
        = request.jsonBody().value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("questionRevision"));
    // Only a numeric snapshot.questionRevision counts; anything else gives nullopt, and events
    // then omit the revision.
    return revision.isDouble() ? std::optional<qint64>(revision.toInteger()) : std::nullopt;
}

QJsonObject FakeInsightService::usage(double phaseMs)
{
    return QJsonObject {
        {QStringLiteral("phaseMs"), phaseMs},
        {QStringLiteral("estimatedCostUSD"), 0.002},
        {QStringLiteral("pricingVersion"), QStringLiteral("prices-1")},
        {QStringLiteral("inputTokens"), 100},
        {QStringLiteral("outputTokens"), 20},
    };
}

// Example: deltas "a" and "b" give accepted 0, delta 1, delta 2, usage 3 and completed 4. A new
// attempt ID is drawn on each call.
QList<QByteArray> FakeInsightService::answerLines(
    const RecordedRequest &request, const QStringList &deltas, const QJsonObject &result, const QJsonObject &usageEvent)
{
    const QString operation = operationOf(request);
    const std::optional<qint64> revision = revisionOf(request);
    const QString attempt = uuidUpper(newUuid());
    qint64 sequence = 0;
    QList<QByteArray> lines;
    lines.append(line(event(operation, attempt, sequence++, QStringLiteral("accepted"), revision,
        {{QStringLiteral("model"), QStringLiteral("gpt-stream")}, {QStringLiteral("prompt"), QJsonArray {1, 2}}})));
    for (const QString &text : deltas)
        lines.append(line(event(operation, attempt, sequence++, QStringLiteral("delta"), revision,
            {{QStringLiteral("text"), text}})));
    lines.append(line(event(operation, attempt, sequence++, QStringLiteral("usage"), revision, usageEvent)));
    QJsonObject completed = result;
    // Inserted after copying `result`, so it overrides any phaseMs the result has.
    completed.insert(QStringLiteral("phaseMs"), 1500);
    lines.append(line(event(operation, attempt, sequence++, QStringLiteral("completed"), revision, completed)));
    return lines;
}

FakeHttpReply FakeInsightService::answer(const RecordedRequest &request, const QStringList &deltas,
    const QJsonObject &result, std::chrono::milliseconds chunkDelay, const QJsonObject &usageEvent)
{
    // Each event line is sent as its own chunk, chunkDelay apart.
    return FakeHttpReply::stream(answerLines(request, deltas, result, usageEvent), chunkDelay)
        .withHeader("Content-Type", "text/event-stream");
}

// The method comes second here, unlike in FakeHttpServer::requestsTo, and the path is relative to
// the conversation prefix.
QList<RecordedRequest> FakeInsightService::requestsTo(const QString &relative, const QByteArray &method) const
{
    return m_server.requestsTo(method, path(relative));
}

} // namespace brivane::test
