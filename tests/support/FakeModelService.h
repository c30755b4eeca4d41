#pragma once

#include "support/FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace brivane::test {

// The service's model endpoint ("/api/conversation/quick") on a FakeHttpServer, answering
// response calls by the name of their output schema ("interview_event", "interview_hint",
// "history_extracts", "connection_check") from one queue per name. Token-count calls get
// `countedTokens`, or what `counter` makes of their payload when it is set. A response call
// whose name has no reply queued gets 404 "not scripted".
class FakeModelService
{
public:
    static constexpr auto path = "/api/conversation/quick";

    explicit FakeModelService(FakeHttpServer &server);

    void enqueue(const QString &name, FakeHttpReply reply);
    // A completed reply whose final message is `answer` as JSON text.
    void enqueueAnswer(const QString &name, const QJsonValue &answer);
    // Replies queued and not taken yet, under every name.
    [[nodiscard]] qsizetype pendingReplies() const;
    // Drops every queued reply, so none is left for a later request to take.
    void clearReplies();

    // The "payload" of every response call made under `name`, in order.
    [[nodiscard]] QList<QJsonObject> payloads(const QString &name) const;
    // Every response call, whatever its name.
    [[nodiscard]] qsizetype responseCalls() const;
    [[nodiscard]] qsizetype countCalls() const;

    qint64 countedTokens = 1000;
    std::function<qint64(const QJsonObject &payload)> counter;

    // A completed reply holding one final message with `text` as its output text.
    [[nodiscard]] static QJsonObject completed(const QString &text);
    [[nodiscard]] static FakeHttpReply answer(const QJsonValue &answer);
    // A reply the service did not finish ("status" "incomplete").
    [[nodiscard]] static FakeHttpReply incomplete();
    // A 429 with a Retry-After of `seconds`.
    [[nodiscard]] static FakeHttpReply rateLimited(int seconds);

private:
    FakeHttpServer &m_server;
    QHash<QString, std::deque<FakeHttpReply>> m_replies;
};

} // namespace brivane::test
