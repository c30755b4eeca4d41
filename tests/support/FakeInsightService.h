#pragma once

#include "support/FakeHttpServer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

namespace brivane::test {

// The insight routes of the service on a FakeHttpServer: routing, operation registration
// and the event streams "python", "research" and "insights". Streams are built from the
// request (its "operationID" and snapshot revision), like the real service does, so a test
// scripts what the service says, not the ids the client made up.
//
//   FakeInsightService service(server);
//   service.onStream(u"insights"_qs, [](const RecordedRequest &r) {
//       return FakeInsightService::answer(r, {u"Use"_qs, u"Use a heap"_qs}, {{"body", "Use a heap"}});
//   });
class FakeInsightService
{
public:
    using StreamScript = std::function<FakeHttpReply(const RecordedRequest &)>;

    explicit FakeInsightService(FakeHttpServer &server);

    // "/api/conversation/" + path
    [[nodiscard]] static QString path(const QString &relative);

    // The registration reply: 200 with this model and effort unless replaced.
    void setRegistration(FakeHttpReply reply);
    // Replies to "route", consumed in order.
    void enqueueRouting(FakeHttpReply reply);
    // The routes of one operation: its status (GET), the web-search switch-off (PATCH,
    // answered with `patchStatus`) and its cancel request. Unscripted, they answer 404.
    void serveOperation(const QUuid &id, int patchStatus = 200, std::chrono::milliseconds cancelDelay = {});
    // Answers every request of the stream `kind` with what `script` builds.
    void onStream(const QString &kind, StreamScript script);

    // One event line, "data: " + the compact JSON + "\n".
    [[nodiscard]] static QByteArray line(const QJsonObject &event);
    // An event of an attempt with its identifying members; `extra` adds the rest.
    [[nodiscard]] static QJsonObject event(const QString &operation, const QString &attempt, qint64 sequence,
        const QString &type, std::optional<qint64> revision, const QJsonObject &extra = {});
    // The request's operation id and snapshot question revision (none without snapshot).
    [[nodiscard]] static QString operationOf(const RecordedRequest &request);
    [[nodiscard]] static std::optional<qint64> revisionOf(const RecordedRequest &request);

    // A usage report with a cost of "prices-1", 100 input and 20 output tokens.
    [[nodiscard]] static QJsonObject usage(double phaseMs = 800);
    // A complete attempt: accepted, a delta per text, one usage event and the completed
    // event carrying `result`, each event its own chunk, `chunkDelay` apart.
    [[nodiscard]] static FakeHttpReply answer(const RecordedRequest &request, const QStringList &deltas,
        const QJsonObject &result, std::chrono::milliseconds chunkDelay = std::chrono::milliseconds(5),
        const QJsonObject &usageEvent = usage());
    // The event lines of such an attempt, for tests that cut or change them.
    [[nodiscard]] static QList<QByteArray> answerLines(const RecordedRequest &request, const QStringList &deltas,
        const QJsonObject &result, const QJsonObject &usageEvent = usage());

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &relative, const QByteArray &method = "POST") const;

private:
    FakeHttpServer &m_server;
};

} // namespace brivane::test
