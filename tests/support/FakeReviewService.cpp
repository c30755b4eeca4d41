/*
 * Scripts the reviews routes. setList installs the list handler, and each call replaces the
 * previous one. Per-review routes are registered by serve, and the served set makes that happen
 * once per id. The review handlers capture the shared Script strongly, so states and pages set
 * later show up in their replies. What the client sent is read back from the server's log by
 * method and review path.
 */
#include "support/FakeReviewService.h"

#include "core/foundation/Uuid.h"

#include <QUrlQuery>

namespace brivane::test {

namespace {

// Review paths append "/" and the uppercase UUID from uuidUpper.
const QString listPath = QStringLiteral("/api/reviews");

QList<QJsonObject> bodiesOf(const FakeHttpServer &server, const QByteArray &method, const QString &path)
{
    QList<QJsonObject> out;
    for (const RecordedRequest &request : server.requestsTo(method, path))
        out.append(request.jsonBody());
    return out;
}

} // namespace

FakeReviewService::FakeReviewService(FakeHttpServer &server)
    : m_server(server)
{ }

QString FakeReviewService::reviewPath(const QUuid &id)
{
    return listPath + u'/' + uuidUpper(id);
}

void FakeReviewService::setList(const QJsonValue &value)
{
    // The value is captured by copy, so later changes to the caller's value are not seen.
    m_server.setHandler("GET", listPath, [value](const RecordedRequest &) { return FakeHttpReply::json(200, value); });
}

void FakeReviewService::serve(const QUuid &id)
{
    // Repeated serve, setState or setPage calls for the same id register no second set of
    // handlers.
    if (m_script->served.contains(id))
        return;
    m_script->served.insert(id);
    const QString path = reviewPath(id);
    m_server.setHandler("GET", path, [script = m_script, id](const RecordedRequest &request) {
        if (!request.hasQuery)
            return FakeHttpReply::json(200, script->states.value(id, QJsonValue::Null));
        const QUrlQuery query(QString::fromUtf8(request.rawQuery));
        bool ok = false;
        // A missing or non-numeric chunk fails the conversion, and the request gets 400.
        const qint64 chunk = query.queryItemValue(QStringLiteral("chunk")).toLongLong(&ok);
        if (!ok)
            return FakeHttpReply::json(400, QJsonObject {{QStringLiteral("error"), QStringLiteral("bad chunk")}});
        // An unknown id or chunk answers null; after setPage(id, 3, row), "?chunk=3" gives row and
        // "?chunk=4" gives null.
        return FakeHttpReply::json(200, script->pages.value(id).value(chunk, QJsonValue::Null));
    });
    // Bodies are not inspected here; they are only recorded by the server, for chunks, manifests
    // and actions.
    m_server.setHandler("PUT", path, [](const RecordedRequest &) { return FakeHttpReply::text(204, QByteArray()); });
    m_server.setHandler("POST", path, [](const RecordedRequest &) { return FakeHttpReply::json(200, QJsonObject()); });
    m_server.setHandler("PATCH", path, [](const RecordedRequest &) { return FakeHttpReply::json(200, QJsonObject()); });
}

void FakeReviewService::setState(const QUuid &id, const QJsonValue &stateOrMetadata)
{
    serve(id);
    m_script->states.insert(id, stateOrMetadata);
}

void FakeReviewService::setPage(const QUuid &id, qint64 chunk, const QJsonValue &rowOrNull)
{
    serve(id);
    m_script->pages[id].insert(chunk, rowOrNull);
}

void FakeReviewService::fail(const QByteArray &method, const std::optional<QUuid> &id, FakeHttpReply reply)
{
    // Without an id, the failure is queued for the list path.
    m_server.enqueue(method, id ? reviewPath(*id) : listPath, std::move(reply));
}

FakeHttpReply FakeReviewService::errorBody(int status, const QString &error, std::optional<bool> dispatched)
{
    QJsonObject body {{QStringLiteral("error"), error}};
    // "dispatched" is included whenever it is given, including false.
    if (dispatched)
        body.insert(QStringLiteral("dispatched"), *dispatched);
    return FakeHttpReply::json(status, body);
}

QList<QJsonObject> FakeReviewService::chunks(const QUuid &id) const
{
    return bodiesOf(m_server, "PUT", reviewPath(id));
}

QList<QJsonObject> FakeReviewService::manifests(const QUuid &id) const
{
    return bodiesOf(m_server, "POST", reviewPath(id));
}

QStringList FakeReviewService::actions(const QUuid &id) const
{
    QStringList out;
    for (const QJsonObject &body : bodiesOf(m_server, "PATCH", reviewPath(id)))
        out.append(body.value(QStringLiteral("action")).toString());
    return out;
}

} // namespace brivane::test
