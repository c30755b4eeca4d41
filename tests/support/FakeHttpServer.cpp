/*
 * Runs an HTTP/1.1 server for tests on a local socket. accept gives each client socket a
 * Connection. readFrom parses request heads and bodies (Content-Length or chunked) out of that
 * connection's buffer, records each request and picks its reply at parse time with replyFor: the
 * route's queue first, then its handler, else 404. Replies wait in the connection's pending list
 * and are written one at a time. serveNext, sendReply, writeBody and finishReply pass control
 * along that chain, using timers for delays, and drop closes a connection partway through.
 */
#include "support/FakeHttpServer.h"

#include "core/foundation/Json.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace brivane::test {

namespace {

// Any status not listed gets the generic phrase "Status", so the status line still has three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Returns the first match only; names are compared case-insensitively, as HTTP header names are.
std::optional<QByteArray> findHeader(const HeaderList &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Decodes a chunked body from `data`; nullopt while incomplete. `consumed` is set to the
// bytes the body took.
std::optional<QByteArray> decodeChunked(const QByteArray &data, qsizetype &consumed)
{
    // Example: "5\r\nhello\r\n0\r\n\r\n" gives body "hello" and consumed 15, which includes the
    // final CRLF after the zero-size line.
    QByteArray body;
    qsizetype at = 0;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // Any chunk extension after ';' is cut off before the size is parsed as hex.
        const qsizetype size = data.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        at = lineEnd + 2;
        if (size == 0) {
            const qsizetype trailerEnd = data.indexOf("\r\n", at);
            if (trailerEnd < 0)
                return std::nullopt;
            // The scan stops at the first CRLF after the zero-size line.
            consumed = trailerEnd + 2;
            return body;
        }
        // Waits until the chunk's data and its closing CRLF have both arrived; until then the
        // caller keeps the buffer as it is.
        if (data.size() < at + size + 2)
            return std::nullopt;
        body += data.mid(at, size);
        at += size + 2;
    }
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

QJsonObject RecordedRequest::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

// If encodeJson yields no value, the body stays empty but the JSON Content-Type is still sent.
FakeHttpReply FakeHttpReply::json(int status, const QJsonValue &value)
{
    FakeHttpReply reply;
    reply.status = status;
    reply.body = encodeJson(value).value_or(QByteArray());
    reply.headers.emplaceBack("Content-Type", "application/json");
    return reply;
}

FakeHttpReply FakeHttpReply::text(int status, QByteArray body, QByteArray contentType)
{
    FakeHttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.emplaceBack("Content-Type", std::move(contentType));
    return reply;
}

// Sets no Content-Type; callers add one with withHeader.
FakeHttpReply FakeHttpReply::stream(QList<QByteArray> chunks, std::chrono::milliseconds chunkDelay, int status)
{
    FakeHttpReply reply;
    reply.status = status;
    reply.chunks = std::move(chunks);
    reply.chunkDelay = chunkDelay;
    return reply;
}

FakeHttpReply FakeHttpReply::dropped()
{
    FakeHttpReply reply;
    reply.dropWithoutReply = true;
    return reply;
}

// Appends rather than replaces, so the same name can appear twice. Returning *this lets calls be
// chained onto a factory result.
FakeHttpReply &FakeHttpReply::withHeader(QByteArray name, QByteArray value)
{
    headers.emplaceBack(std::move(name), std::move(value));
    return *this;
}

FakeHttpReply &FakeHttpReply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeHttpReply &FakeHttpReply::droppingAfter(qsizetype bodyBytes)
{
    dropAfterBodyBytes = bodyBytes;
    return *this;
}

// busy is true while a reply is being written, so pipelined requests in pending are answered in
// arrival order. closing stops readFrom from parsing more requests. socket becomes null once the
// QTcpSocket is deleted.
struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    std::deque<std::pair<RecordedRequest, FakeHttpReply>> pending;
    bool busy = false;
    bool closing = false;
    // The request in m_requests answered before its body was read, whose body is awaited.
    std::optional<qsizetype> answeredBeforeBody;
};

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the OS choose a free port; a failure to listen aborts the whole test run.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer cannot listen: %s", qPrintable(m_server->errorString()));
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

FakeHttpServer::~FakeHttpServer()
{
    close();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery, QUrl::StrictMode);
}

void FakeHttpServer::enqueue(const QByteArray &method, const QString &path, FakeHttpReply reply)
{
    m_queues[{method, path}].push_back(std::move(reply));
}

void FakeHttpServer::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    m_handlers[{method, path}] = std::move(handler);
}

void FakeHttpServer::redirect(const QByteArray &method, const QString &path, int status, const QUrl &target)
{
    m_redirects[{method, path}] = {status, target};
}

// Matches the exact path without the query, so requests that differ only in their query all match.
// Results come in arrival order.
QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

// Counts every route's queue, so a route whose queue is empty adds zero.
qsizetype FakeHttpServer::pendingReplies() const
{
    qsizetype count = 0;
    for (const auto &[route, queue] : m_queues)
        count += qsizetype(queue.size());
    return count;
}

void FakeHttpServer::close()
{
    m_server->close();
    // The map is moved out first, so the loop does not iterate the live map. Each Connection is
    // destroyed when the moved-out map goes out of scope.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto &[socket, connection] : connections) {
        if (connection->socket) {
            // Disconnecting from this stops the queued disconnected handler from running on a
            // socket that is already scheduled for deletion.
            connection->socket->disconnect(this);
            // abort resets the socket at once, unlike the graceful close that drop uses.
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    }
}

bool FakeHttpServer::isListening() const
{
    return m_server->isListening();
}

// Counts every request recorded since construction, not only new ones. Each round waits at most 10
// ms, so the deadline is checked even when no events arrive.
bool FakeHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return m_requests.size() >= count;
}

void FakeHttpServer::accept()
{
    // Drains all pending connections, because one newConnection signal can stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Looked up by socket because the Connection may already have been erased by close or
            // by a disconnect.
            if (auto it = m_connections.find(socket); it != m_connections.end())
                readFrom(*it->second);
        });
        // Queued: a close may be reported from inside our own writes, while the connection's
        // state is still in use on the stack.
        connect(
            socket, &QTcpSocket::disconnected, socket,
            [this, socket] {
                // erase returning more than zero ensures deleteLater runs only for a socket still
                // owned here.
                if (m_connections.erase(socket) > 0)
                    socket->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void FakeHttpServer::readFrom(Connection &connection)
{
    connection.buffer += connection.socket->readAll();
    // Loops so that several pipelined requests that arrived in one read are all handled. A partial
    // head or body returns and leaves the bytes in the buffer for the next readyRead.
    while (!connection.closing) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split on '\n' and then trimmed, which removes the '\r' as well.
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // A request line with fewer than three parts closes the connection.
        if (requestLine.size() < 3) {
            drop(connection);
            return;
        }
        RecordedRequest request;
        request.method = requestLine.at(0);
        const QByteArray target = requestLine.at(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
        request.hasQuery = question >= 0;
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        // Lines without a colon, or that start with one, are skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }

        // The reply goes out as soon as the head is in. answeredBeforeBody holds the index of the
        // recorded request. If the body is still incomplete, the function returns with the buffer
        // unchanged. The next read parses the same head again, skips this branch because the mark
        // is set, and only fills in the body.
        if (auto redirect = m_redirects.find({request.method, request.path});
            redirect != m_redirects.end() && !connection.answeredBeforeBody) {
            m_requests.append(request);
            connection.answeredBeforeBody = m_requests.size() - 1;
            const auto &[status, target] = redirect->second;
            connection.pending.emplace_back(
                request, FakeHttpReply::text(status, "moved").withHeader("Location", target.toEncoded()));
            serveNext(connection);
            // With Connection: close and no delay, the redirect is written and the socket closed
            // during serveNext, so nothing more is parsed.
            if (connection.closing)
                return;
        }

        const QByteArray rest = connection.buffer.mid(headEnd + 4);
        qsizetype consumed = 0;
        const auto encoding = request.header("Transfer-Encoding");
        // Chunked encoding is checked before Content-Length, so a chunked request is decoded even
        // if it also carries a Content-Length.
        if (encoding && encoding->toLower().contains("chunked")) {
            auto body = decodeChunked(rest, consumed);
            if (!body)
                return;
            request.body = *body;
        } else {
            // A missing or unparsable Content-Length counts as zero, so the body is empty.
            const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
            if (rest.size() < length)
                return;
            request.body = rest.left(length);
            consumed = length;
        }
        // Whatever follows the body stays in the buffer as the start of the next pipelined
        // request.
        connection.buffer = rest.mid(consumed);

        // Clearing the mark with exchange lets the next head on this connection be redirected
        // again.
        if (const auto answered = std::exchange(connection.answeredBeforeBody, std::nullopt)) {
            m_requests[*answered].body = request.body;
            continue;
        }
        // The request is recorded before replyFor runs, so the request list already contains it
        // while a handler is running.
        m_requests.append(request);
        FakeHttpReply reply = replyFor(request);
        connection.pending.emplace_back(std::move(request), std::move(reply));
        serveNext(connection);
    }
}

// A queued reply comes before the handler. For example, after one 500 is enqueued and a handler
// returns 200, the first request gets 500 and every later one gets 200. An emptied queue stays in
// the map.
FakeHttpReply FakeHttpServer::replyFor(const RecordedRequest &request)
{
    const Route route{request.method, request.path};
    if (auto queue = m_queues.find(route); queue != m_queues.end() && !queue->second.empty()) {
        FakeHttpReply reply = std::move(queue->second.front());
        queue->second.pop_front();
        return reply;
    }
    if (auto handler = m_handlers.find(route); handler != m_handlers.end())
        return handler->second(request);
    return FakeHttpReply::text(404, "not scripted");
}

// A reply starts only when no other reply is being written; finishReply calls this again to start
// the next one.
void FakeHttpServer::serveNext(Connection &connection)
{
    if (connection.busy || connection.pending.empty())
        return;
    connection.busy = true;
    auto [request, reply] = std::move(connection.pending.front());
    connection.pending.pop_front();
    sendReply(connection, request, std::move(reply));
}

void FakeHttpServer::sendReply(Connection &connection, const RecordedRequest &request, FakeHttpReply reply)
{
    QTcpSocket *socket = connection.socket;
    // A client that sent Connection: close gets the same header back, and the socket is closed
    // after the reply.
    const bool closeAfter = request.header("Connection").value_or("").toLower() == "close";
    // Held in a shared_ptr so the copyable lambdas for QTimer and the writeBody chain all refer to
    // one reply.
    auto shared = std::make_shared<FakeHttpReply>(std::move(reply));
    auto start = [this, socket, shared, closeAfter] {
        // Looked up again because, after a delay, the connection may have closed and been erased.
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        Connection &current = *it->second;
        if (shared->dropWithoutReply) {
            drop(current);
            return;
        }
        HeaderList headers = shared->headers;
        const bool streamed = !shared->chunks.isEmpty();
        // A Content-Length set by the script is kept as given. Otherwise one is computed, unless
        // the reply is streamed with chunked encoding. For example, chunks "ab" and "cde" without
        // chunked encoding give Content-Length 5.
        if (!findHeader(headers, "Content-Length")) {
            if (streamed && shared->chunkedEncoding) {
                headers.emplaceBack("Transfer-Encoding", "chunked");
            } else {
                qsizetype length = shared->body.size();
                if (streamed) {
                    length = 0;
                    for (const QByteArray &chunk : std::as_const(shared->chunks))
                        length += chunk.size();
                }
                headers.emplaceBack("Content-Length", QByteArray::number(length));
            }
        }
        if (closeAfter)
            headers.emplaceBack("Connection", "close");
        QByteArray head = "HTTP/1.1 " + QByteArray::number(shared->status) + ' ' + reasonPhrase(shared->status) + "\r\n";
        for (const auto &[name, value] : std::as_const(headers))
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        socket->write(head);
        writeBody(current, shared, 0, 0, closeAfter);
    };
    // The timer uses the socket as its context, so it is cancelled if the socket is deleted first.
    if (shared->delay.count() > 0)
        QTimer::singleShot(shared->delay, socket, start);
    else
        start();
}

// Writes one piece per call. index is the piece to write and sent is the number of body bytes
// written so far. A plain reply counts as one piece.
void FakeHttpServer::writeBody(Connection &connection, std::shared_ptr<FakeHttpReply> reply, qsizetype index,
                               qsizetype sent, bool closeAfter)
{
    QTcpSocket *socket = connection.socket;
    const bool streamed = !reply->chunks.isEmpty();
    const QList<QByteArray> pieces = streamed ? reply->chunks : QList<QByteArray>{reply->body};
    // After the last piece, chunked replies send the terminating zero chunk before the connection
    // moves on.
    if (index >= pieces.size()) {
        if (streamed && reply->chunkedEncoding)
            socket->write("0\r\n\r\n");
        finishReply(connection, closeAfter);
        return;
    }

    QByteArray piece = pieces.at(index);
    bool dropNow = false;
    // Example: with dropAfterBodyBytes 5 and chunks "abc" and "def", "abc" is written in full.
    // Then 3 + 3 exceeds 5, so only "de" is written and the connection is dropped.
    if (reply->dropAfterBodyBytes && sent + piece.size() > *reply->dropAfterBodyBytes) {
        piece = piece.left(std::max<qsizetype>(*reply->dropAfterBodyBytes - sent, 0));
        dropNow = true;
    }
    if (streamed && reply->chunkedEncoding) {
        // The size line uses the full chunk length even when the piece has been cut short, so the
        // client sees a chunk that ends early.
        socket->write(QByteArray::number(pieces.at(index).size(), 16) + "\r\n" + piece);
        if (!dropNow)
            socket->write("\r\n");
    } else {
        socket->write(piece);
    }
    if (dropNow) {
        drop(connection);
        return;
    }

    const qsizetype nextSent = sent + piece.size();
    auto next = [this, socket, reply, index, nextSent, closeAfter] {
        if (auto it = m_connections.find(socket); it != m_connections.end())
            writeBody(*it->second, reply, index + 1, nextSent, closeAfter);
    };
    // The delay applies only between chunks, never after the last one. Without a delay, the
    // recursion runs synchronously.
    if (streamed && reply->chunkDelay.count() > 0 && index + 1 < pieces.size())
        QTimer::singleShot(reply->chunkDelay, socket, next);
    else
        next();
}

void FakeHttpServer::finishReply(Connection &connection, bool closeAfter)
{
    // Clearing busy before serveNext lets the next pipelined reply start at once.
    connection.busy = false;
    if (closeAfter) {
        // closing stops readFrom from parsing further, and disconnectFromHost closes only after
        // the written bytes have been flushed.
        connection.closing = true;
        connection.socket->disconnectFromHost();
        return;
    }
    serveNext(connection);
}

void FakeHttpServer::drop(Connection &connection)
{
    // Graceful close: what was written still reaches the client, then the stream ends.
    connection.pending.clear();
    // busy stays true so that serveNext never starts another reply on a connection that is
    // closing.
    connection.busy = true;
    connection.closing = true;
    connection.socket->disconnectFromHost();
}

} // namespace brivane::test
