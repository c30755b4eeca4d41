#pragma once

#include "support/FakeHttpServer.h"

#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/knowledge/SharedSearchResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace brivane::test {

// The shared-knowledge search "POST /api/knowledge/search" of the service, scripted on a
// FakeHttpServer. Every search answers 200 with the reply set (no hits until then), after
// an optional delay; one-off replies (failures, odd bodies) go in front with `fail`. With
// a token set, a request without "Authorization: Bearer <token>" gets 401.
//
//   FakeSharedKnowledgeService shared(server);
//   shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1)}, 4));
//   ... search ...
//   EXPECT_EQ(shared.searches().size(), 1);
class FakeSharedKnowledgeService
{
public:
    static inline const QString searchPath = QStringLiteral("/api/knowledge/search");

    explicit FakeSharedKnowledgeService(FakeHttpServer &server);

    void setReply(const SharedSearchResponse &reply);
    void setReplyJson(const QJsonValue &reply);
    // Time before the status line of every scripted reply.
    void setDelay(std::chrono::milliseconds delay);
    void requireToken(const QString &token);
    // The next search gets this reply instead.
    void fail(FakeHttpReply reply);

    // Request bodies and full records, in arrival order.
    [[nodiscard]] QList<RecordedRequest> searches() const;
    [[nodiscard]] QList<QJsonObject> bodies() const;

    // A valid hit: its id is a fixed UUID derived from `n`, its body "Excerpt <n>".
    [[nodiscard]] static SharedKnowledgeHit hit(int n, double score = 0.5);

private:
    struct Script {
        QJsonValue reply;
        std::chrono::milliseconds delay {0};
        std::optional<QString> token;
    };

    FakeHttpServer &m_server;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
};

} // namespace brivane::test
