/*
 * Fakes the knowledge search with one POST handler reading a shared Script that holds the reply,
 * the delay and an optional token. Every setter writes that Script, so it applies from the next
 * search on. fail queues a one-off reply on the server ahead of the handler. searches and bodies
 * read the server's log for the search path.
 */
#include "support/FakeSharedKnowledgeService.h"

namespace brivane::test {

FakeSharedKnowledgeService::FakeSharedKnowledgeService(FakeHttpServer &server)
    : m_server(server)
{
    // Until a reply is set, searches answer an empty hit list.
    m_script->reply = QJsonObject {{QStringLiteral("hits"), QJsonArray()}};
    m_server.setHandler("POST", searchPath, [script = m_script](const RecordedRequest &request) {
        // The header must equal "Bearer " plus the token exactly; a 401 waits for the same delay
        // as a success.
        if (script->token && request.header("Authorization") != "Bearer " + script->token->toUtf8()) {
            return FakeHttpReply::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("unauthorized")}})
                .after(script->delay);
        }
        return FakeHttpReply::json(200, script->reply).after(script->delay);
    });
}

void FakeSharedKnowledgeService::setReply(const SharedSearchResponse &reply)
{
    // Stored as JSON, the same form setReplyJson accepts, so the handler serves either unchanged.
    m_script->reply = reply.toJson();
}

void FakeSharedKnowledgeService::setReplyJson(const QJsonValue &reply)
{
    m_script->reply = reply;
}

void FakeSharedKnowledgeService::setDelay(std::chrono::milliseconds delay)
{
    m_script->delay = delay;
}

void FakeSharedKnowledgeService::requireToken(const QString &token)
{
    m_script->token = token;
}

void FakeSharedKnowledgeService::fail(FakeHttpReply reply)
{
    m_server.enqueue("POST", searchPath, std::move(reply));
}

QList<RecordedRequest> FakeSharedKnowledgeService::searches() const
{
    return m_server.requestsTo("POST", searchPath);
}

QList<QJsonObject> FakeSharedKnowledgeService::bodies() const
{
    QList<QJsonObject> out;
    for (const RecordedRequest &request : searches())
        out.append(request.jsonBody());
    return out;
}

SharedKnowledgeHit FakeSharedKnowledgeService::hit(int n, double score)
{
    const QString number = QString::number(n);
    // n is zero-padded to 12 digits in the id's last group, e.g. hit(7) ends in "000000000007";
    // the other fields just append n.
    return SharedKnowledgeHit {
        .id = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')),
        .entry_id = QStringLiteral("entry-") + number,
        .version_id = QStringLiteral("v") + number,
        .pack_id = QStringLiteral("pack-") + number,
        .pack_title = QStringLiteral("Pack ") + number,
        .title = QStringLiteral("Topic ") + number,
        .body = QStringLiteral("Excerpt ") + number,
        .source_url = QStringLiteral("https://example.org/") + number,
        .score = score,
    };
}

} // namespace brivane::test
