#pragma once

#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <memory>

namespace brivane::test {

// The review endpoint "/api/reviews" of the service, scripted on a FakeHttpServer:
// the list of review states, one review's state (or the literal null), evidence pages by
// chunk, and acceptance of event chunks (PUT), the manifest (POST) and the actions
// "retry" and "read" (PATCH), each recorded. One-off failures go in front of any of them.
//
//   FakeReviewService reviews(server);
//   reviews.setList(QJsonArray{state.toJson()});
//   reviews.serve(id);                        // PUT, POST and PATCH on "/api/reviews/<ID>" succeed
//   reviews.fail("PUT", id, FakeReviewService::errorBody(500, "busy"));
class FakeReviewService
{
public:
    explicit FakeReviewService(FakeHttpServer &server);

    [[nodiscard]] static QString reviewPath(const QUuid &id);

    // GET "/api/reviews" answers 200 with this value (normally an array of states).
    void setList(const QJsonValue &value);
    // Makes the review's routes answer: GET without a query gives `state` (null when not
    // set), GET "?chunk=N" gives the page set for N (null when not set); PUT answers 204,
    // POST and PATCH 200 with an empty object.
    void serve(const QUuid &id);
    void setState(const QUuid &id, const QJsonValue &stateOrMetadata);
    void setPage(const QUuid &id, qint64 chunk, const QJsonValue &rowOrNull);

    // The next request of that method to the review (or to the list, without an id) gets
    // this reply instead.
    void fail(const QByteArray &method, const std::optional<QUuid> &id, FakeHttpReply reply);
    // A JSON failure body {"error": text} with "dispatched" when given.
    [[nodiscard]] static FakeHttpReply errorBody(
        int status, const QString &error, std::optional<bool> dispatched = std::nullopt);

    // What the client sent, in arrival order.
    [[nodiscard]] QList<QJsonObject> chunks(const QUuid &id) const;
    [[nodiscard]] QList<QJsonObject> manifests(const QUuid &id) const;
    [[nodiscard]] QStringList actions(const QUuid &id) const;

private:
    // Shared with the server's handlers, which may outlive this object.
    struct Script {
        QMap<QUuid, QJsonValue> states;
        QMap<QUuid, QMap<qint64, QJsonValue>> pages;
        QSet<QUuid> served;
    };

    FakeHttpServer &m_server;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
};

} // namespace brivane::test
