#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace brivane::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as the fake peer received it.
struct RecordedRequest {
    QByteArray method;
    // The path as sent, without the query.
    QString path;
    // The query as sent, still percent-encoded, without "?"; empty when there was none.
    QByteArray rawQuery;
    bool hasQuery = false;
    HeaderList headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    // The body parsed as a JSON object (empty when it is not one).
    [[nodiscard]] QJsonObject jsonBody() const;
};

// A scripted reply. Plain replies send `body` with a Content-Length. Streamed replies send
// `chunks` one by one, `chunkDelay` apart, with chunked transfer encoding or (when
// `chunkedEncoding` is false) under one Content-Length. `delay` passes before the status
// line. `dropAfterBodyBytes` closes the connection after that many body bytes although the
// headers promised more; `dropWithoutReply` closes it without a byte (Qt then sends the
// request once more: script such a drop with setHandler so every attempt meets it).
struct FakeHttpReply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    QList<QByteArray> chunks;
    std::chrono::milliseconds chunkDelay{0};
    bool chunkedEncoding = true;
    std::optional<qsizetype> dropAfterBodyBytes;
    bool dropWithoutReply = false;

    [[nodiscard]] static FakeHttpReply json(int status, const QJsonValue &value);
    [[nodiscard]] static FakeHttpReply text(int status, QByteArray body, QByteArray contentType = "text/plain");
    [[nodiscard]] static FakeHttpReply stream(QList<QByteArray> chunks, std::chrono::milliseconds chunkDelay,
                                              int status = 200);
    [[nodiscard]] static FakeHttpReply dropped();

    FakeHttpReply &withHeader(QByteArray name, QByteArray value);
    FakeHttpReply &after(std::chrono::milliseconds wait);
    FakeHttpReply &droppingAfter(qsizetype bodyBytes);
};

// An in-process HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for network tests: the
// client under test talks real HTTP to it over loopback, on the test's own event loop.
//
// Replies are scripted per method and path: a queue of one-off replies, consumed in order,
// and behind it an optional handler that answers every further request. A request that
// finds neither gets 404 "not scripted". Every request is recorded.
//
//   FakeHttpServer server;
//   server.enqueue("POST", "/api/conversation/quick", FakeHttpReply::json(200, reply));
//   Client client({.baseUrl = server.baseUrl()});
//   ... run the call ...
//   EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer t");
//   server.close();   // from now on connections are refused
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeHttpReply(const RecordedRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;

    void enqueue(const QByteArray &method, const QString &path, FakeHttpReply reply);
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    // Every request to the route is answered with `status` and a Location of `target` as
    // soon as its head is in, before its body is read, as a peer redirecting by path may
    // answer: a client still sending the body meets the answer first. The request is recorded
    // at once; its body is filled in when it has arrived.
    void redirect(const QByteArray &method, const QString &path, int status, const QUrl &target);

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    // Scripted replies not consumed yet.
    [[nodiscard]] qsizetype pendingReplies() const;
    // Connections the client has open (a close counts once the event loop has seen it).
    [[nodiscard]] qsizetype openConnections() const { return qsizetype(m_connections.size()); }

    // Stops listening and drops every open connection: later requests are refused.
    void close();
    [[nodiscard]] bool isListening() const;

    // Runs the event loop until `count` requests have arrived or the time is up.
    [[nodiscard]] bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Connection;
    using Route = std::pair<QByteArray, QString>;

    void accept();
    void readFrom(Connection &connection);
    void serveNext(Connection &connection);
    FakeHttpReply replyFor(const RecordedRequest &request);
    void sendReply(Connection &connection, const RecordedRequest &request, FakeHttpReply reply);
    void writeBody(Connection &connection, std::shared_ptr<FakeHttpReply> reply, qsizetype index, qsizetype sent,
                   bool closeAfter);
    void finishReply(Connection &connection, bool closeAfter);
    void drop(Connection &connection);

    QTcpServer *m_server;
    quint16 m_port = 0;
    std::map<Route, std::deque<FakeHttpReply>> m_queues;
    std::map<Route, Handler> m_handlers;
    std::map<Route, std::pair<int, QUrl>> m_redirects;
    QList<RecordedRequest> m_requests;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
};

} // namespace brivane::test
