/*
 * Fakes the model endpoint with one POST handler that first checks the envelope's "countOnly"
 * flag. Count calls get a token number. Response calls take the front reply from a FIFO queue
 * keyed by the payload's output schema name. enqueue and enqueueAnswer fill those queues and the
 * handler drains them. payloads, responseCalls and countCalls read the server's request log back,
 * split by the same flag and name. The static builders shape the bodies: a completed final
 * message, an incomplete reply and a 429.
 */
#include "support/FakeModelService.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brivane::test {

namespace {

// Each missing level falls back to an empty object or string, so a payload with no schema name is
// keyed under the empty name.
QString responseName(const QJsonObject &payload)
{
    return payload.value("text").toObject().value("format").toObject().value("name").toString();
}

// A missing or non-boolean "countOnly" counts as a response call.
bool isCount(const RecordedRequest &request)
{
    return request.jsonBody().value("countOnly").toBool();
}

} // namespace

FakeModelService::FakeModelService(FakeHttpServer &server)
    : m_server(server)
{
    // The handler captures this, so it reads counter, countedTokens and m_replies as they are at
    // each request; changes made after construction apply to the next call.
    m_server.setHandler("POST", QString::fromLatin1(path), [this](const RecordedRequest &request) {
        const QJsonObject envelope = request.jsonBody();
        if (envelope.value("countOnly").toBool()) {
            // When counter is set, it overrides countedTokens; with it unset and countedTokens
            // 1000, the reply is {"input_tokens": 1000}.
            const qint64 tokens = counter ? counter(envelope.value("payload").toObject()) : countedTokens;
            return FakeHttpReply::json(200, QJsonObject {{"input_tokens", tokens}});
        }
        // operator[] creates an empty queue for an unknown name; that request then gets 404.
        auto &queue = m_replies[responseName(envelope.value("payload").toObject())];
        if (queue.empty())
            return FakeHttpReply::text(404, "not scripted");
        // Moved out and popped, so each scripted reply is given exactly once, in enqueue order.
        FakeHttpReply reply = std::move(queue.front());
        queue.pop_front();
        return reply;
    });
}

void FakeModelService::enqueue(const QString &name, FakeHttpReply reply)
{
    m_replies[name].push_back(std::move(reply));
}

void FakeModelService::enqueueAnswer(const QString &name, const QJsonValue &value)
{
    enqueue(name, answer(value));
}

qsizetype FakeModelService::pendingReplies() const
{
    qsizetype count = 0;
    for (const auto &queue : m_replies)
        count += qsizetype(queue.size());
    return count;
}

void FakeModelService::clearReplies()
{
    m_replies.clear();
}

QList<QJsonObject> FakeModelService::payloads(const QString &name) const
{
    QList<QJsonObject> out;
    // Reads the server's log rather than the queues, so calls that got 404 are included too.
    for (const RecordedRequest &request : m_server.requestsTo("POST", QString::fromLatin1(path))) {
        if (isCount(request))
            continue;
        const QJsonObject payload = request.jsonBody().value("payload").toObject();
        if (responseName(payload) == name)
            out.append(payload);
    }
    return out;
}

qsizetype FakeModelService::responseCalls() const
{
    const auto requests = m_server.requestsTo("POST", QString::fromLatin1(path));
    return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &r) { return !isCount(r); });
}

qsizetype FakeModelService::countCalls() const
{
    const auto requests = m_server.requestsTo("POST", QString::fromLatin1(path));
    return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &r) { return isCount(r); });
}

QJsonObject FakeModelService::completed(const QString &text)
{
    // Usage is fixed at 900 input and 120 output tokens whatever the text.
    return QJsonObject {
        {"status", "completed"},
        {"output",
            QJsonArray {QJsonObject {
                {"type", "message"},
                {"role", "assistant"},
                {"phase", "final_answer"},
                {"content", QJsonArray {QJsonObject {{"type", "output_text"}, {"text", text}}}},
            }}},
        {"usage", QJsonObject {{"input_tokens", 900}, {"output_tokens", 120}}},
    };
}

FakeHttpReply FakeModelService::answer(const QJsonValue &value)
{
    // Any value that is not an object is serialized through toArray, so a scalar such as 42
    // becomes the text "[]".
    const QByteArray text = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return FakeHttpReply::json(200, completed(QString::fromUtf8(text)));
}

FakeHttpReply FakeModelService::incomplete()
{
    // The output is empty, with the cut-off reason set to max_output_tokens.
    return FakeHttpReply::json(200,
        QJsonObject {{"status", "incomplete"}, {"incomplete_details", QJsonObject {{"reason", "max_output_tokens"}}},
            {"output", QJsonArray {}}});
}

FakeHttpReply FakeModelService::rateLimited(int seconds)
{
    // The header value is the decimal seconds, e.g. 30 gives "Retry-After: 30".
    return FakeHttpReply::text(429, "slow down").withHeader("Retry-After", QByteArray::number(seconds));
}

} // namespace brivane::test
