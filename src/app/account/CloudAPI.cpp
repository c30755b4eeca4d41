/*
 * Calls a hosted backend over HTTP for the account: token grants, owned table rows, interviews
 * with their analyses and the private library procedures. Every call goes through request, which
 * builds the URL from the configured project URL, sets the apikey, optional bearer token, JSON
 * content type and optional Prefer header, applies both timeouts and turns a non-success status
 * into a CloudError chosen by status code. grant turns a token reply into a CloudCredential for
 * signIn and refresh. rows walks an owner's table page by page, and interviews builds on it by
 * reusing cached interviews and fetching only those it lacks. The save and library calls encode
 * JSON bodies, check size limits and decode what the backend returns.
 */
#include "app/account/CloudAPI.h"

#include "app/account/TokenReply.h"
#include "core/async/AwaitNamed.h"
#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"

#include <QSet>

namespace brivane {

namespace {

// A decoded JSON array of rows; one element that fails fails the whole list.
template <class T, class Decode> JsonResult<QList<T>> decodeArray(const QByteArray &bytes, Decode &&decode)
{
    // A parse failure is returned as it stands. An empty array gives an empty list.
    auto json = parseJson(bytes);
    if (!json)
        return std::unexpected(json.error());
    if (!json->isArray())
        return std::unexpected(JsonError {QStringLiteral("$: expected an array")});
    const QJsonArray array = json->toArray();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // One bad element ends the whole decode: if element 3 fails, the error reads "$[3]: "
        // followed by that element's own message.
        JsonResult<T> element = decode(array.at(i));
        if (!element)
            return std::unexpected(JsonError {QStringLiteral("$[%1]: %2").arg(i).arg(element.error().message)});
        out.append(std::move(*element));
    }
    return out;
}

// Unlike decodeArray, this checks nothing about the shape of the parsed value: the whole value
// goes to decode.
template <class T, class Decode> JsonResult<T> decodeValue(const QByteArray &bytes, Decode &&decode)
{
    auto json = parseJson(bytes);
    if (!json)
        return std::unexpected(json.error());
    return decode(*json);
}

// The "id" column alone, for listing which conversations exist.
struct RowId {
    QUuid id;

    // Only "id" is read, so rows can list a table with select=id and page on it, because rows
    // needs an id member on each Row.
    static JsonResult<RowId> fromJson(const QJsonValue &value)
    {
        JsonReader r(value, QStringLiteral("row"));
        RowId row {r.uuid(QStringLiteral("id"))};
        return r.finish(std::move(row));
    }
};

struct AnalysisRow {
    QUuid session_id;
    SessionAnalysis payload;

    // The payload is decoded by SessionAnalysis::fromJson under the same reader, so a bad payload
    // fails the whole row, and with it the whole analysis list in interviews.
    static JsonResult<AnalysisRow> fromJson(const QJsonValue &value)
    {
        JsonReader r(value, QStringLiteral("session_analysis"));
        AnalysisRow row;
        row.session_id = r.uuid(QStringLiteral("session_id"));
        row.payload = r.value(QStringLiteral("payload"), &SessionAnalysis::fromJson);
        return r.finish(std::move(row));
    }
};

// Builds the filter operand the query string expects: eq("x") gives "eq.x".
QString eq(const QString &value)
{
    return QStringLiteral("eq.") + value;
}

// The filter that limits a table read or write to the owner's rows.
QueryItem ownedBy(const QUuid &user)
{
    // Added to the reads, the guarded knowledge update and the delete, so they only touch rows
    // whose user_id equals this user.
    return {QStringLiteral("user_id"), eq(uuidLower(user))};
}

// Builds "in.(A,B,…)" from upper-case ids. interviews only calls it with a batch that has at least
// one id, because its loop does not run when nothing is missing.
QString inList(const QList<QUuid> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts.append(uuidUpper(id));
    return QStringLiteral("in.(") + texts.join(u',') + u')';
}

// An absent id becomes JSON null, not an omitted key, so the procedures always receive the field.
QJsonValue optionalUuid(const std::optional<QUuid> &id)
{
    return id ? QJsonValue(uuidUpper(*id)) : QJsonValue(QJsonValue::Null);
}

QJsonArray uuidArray(const QList<QUuid> &ids)
{
    return json::fromList(ids, &json::fromUuid);
}

QString tokenPath()
{
    return QStringLiteral("auth/v1/token");
}

QByteArray get()
{
    return QByteArrayLiteral("GET");
}

QByteArray post()
{
    return QByteArrayLiteral("POST");
}

} // namespace

// Delegates to the Config overload with a default Config.
CloudAPI::CloudAPI()
    : CloudAPI(Config {})
{ }

CloudAPI::CloudAPI(Config config)
    : m_config(std::move(config))
{ }

// Every other call ends here. A bad project URL fails before any network work is done.
QCoro::Task<CloudResult<ReplyBody>> CloudAPI::request(QString path, QByteArray method, QList<QueryItem> query,
    std::optional<QString> token, std::optional<QByteArray> body, std::optional<QString> prefer, CancelToken cancel)
{
    auto url = ServiceUrl::endpoint(m_config.projectUrl, u'/' + path);
    if (!url)
        co_return std::unexpected(CloudFailure(url.error()));
    QueryString::apply(*url, query);

    HttpRequest http;
    http.url = *url;
    http.method = method;
    http.header("apikey", m_config.apiKey.toUtf8());
    // The token is optional because grant requests are made before a credential exists: they carry
    // only the apikey.
    if (token)
        http.header("Authorization", "Bearer " + token->toUtf8());
    http.header("Content-Type", "application/json");
    if (prefer)
        http.header("Prefer", prefer->toUtf8());
    if (body)
        http.body = *body;
    // Both limits come from the config, so every call shares the same timeouts.
    http.transferTimeout = m_config.requestTimeout;
    http.resourceTimeout = m_config.resourceTimeout;

    auto response = co_await HttpClient::send(std::move(http), cancel);
    // Transport errors, including cancellation through the CancelToken, come back wrapped as a
    // CloudFailure.
    if (!response)
        co_return std::unexpected(CloudFailure(response.error()));
    // On success the raw body is handed back undecoded. Each caller decodes it as it needs.
    if (response->isSuccess())
        co_return ReplyBody {std::move(response->body)};
    // The body of a refusal is dropped: nothing of it reaches the caller.
    co_return std::unexpected(CloudFailure(CloudError::fromStatus(response->statusCode)));
}

// The form fields go out as a JSON object of strings, and the grant kind goes in the query as
// grant_type.
QCoro::Task<CloudResult<CloudCredential>> CloudAPI::grant(QString kind, QMap<QString, QString> body, CancelToken cancel)
{
    QJsonObject object;
    for (auto it = body.cbegin(); it != body.cend(); ++it)
        object.insert(it.key(), it.value());
    auto encoded = encodeJson(object);
    if (!encoded)
        co_return std::unexpected(CloudFailure(encoded.error()));

    QList<QueryItem> query {{QStringLiteral("grant_type"), kind}};
    auto requesting
        = request(tokenPath(), post(), std::move(query), std::nullopt, std::move(*encoded), std::nullopt, cancel);
    auto reply = co_await awaitNamed(requesting);
    if (!reply)
        co_return std::unexpected(reply.error());
    auto decoded = decodeValue<TokenReply>(reply->bytes, &TokenReply::fromJson);
    if (!decoded)
        co_return std::unexpected(CloudFailure(decoded.error()));
    // A reply that decodes but lacks either token is treated as an ended session, so no half
    // credential is stored.
    if (decoded->access_token.isEmpty() || decoded->refresh_token.isEmpty())
        co_return std::unexpected(CloudFailure(CloudError::sessionExpired()));
    // The clock's milliseconds become fractional seconds: 1500 ms gives 1.5. The credential
    // derives its timing from this value.
    const double nowSeconds = static_cast<double>(m_config.clock->now().toMSecsSinceEpoch()) / 1000.0;
    co_return decoded->credential(nowSeconds);
}

// Password grant: the email and password are the only body fields.
QCoro::Task<CloudResult<CloudCredential>> CloudAPI::signIn(QString email, QString password, CancelToken cancel)
{
    QMap<QString, QString> body {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    QString kind = QStringLiteral("password");
    co_return co_await grant(std::move(kind), std::move(body), cancel);
}

// Refresh grant: only the refresh token of the old credential is sent.
QCoro::Task<CloudResult<CloudCredential>> CloudAPI::refresh(CloudCredential credential, CancelToken cancel)
{
    QMap<QString, QString> body {{QStringLiteral("refresh_token"), credential.refresh_token}};
    QString kind = QStringLiteral("refresh_token");
    auto renewed = co_await grant(std::move(kind), std::move(body), cancel);
    if (!renewed) {
        // A refused refresh token means the session is over, never "check your password".
        const CloudError *refused = renewed.error().as<CloudError>();
        // Only 400 and 403 are remapped. Other statuses and transport errors pass through
        // unchanged, so a network failure does not sign the user out.
        if (refused && (*refused == CloudError::rejected(400) || *refused == CloudError::rejected(403)))
            co_return std::unexpected(CloudFailure(CloudError::sessionExpired()));
        co_return std::unexpected(renewed.error());
    }
    // A refresh that answers for a different user is refused, so a refresh can never switch the
    // signed-in account.
    if (renewed->user.id != credential.user.id)
        co_return std::unexpected(CloudFailure(CloudError::sessionExpired()));
    co_return std::move(*renewed);
}

// Keyset paging: rows are ordered by id, and each page after the first asks for ids greater than
// the last one seen. If pageSize were 100 and the owner had 250 rows, the pages would be 100, 100
// and 50, and the short third page ends the loop. With exactly 200 rows, a third, empty page would
// be fetched to find the end.
template <class Row, class Decode>
QCoro::Task<CloudResult<QList<Row>>> CloudAPI::rows(QString table, QString token, QUuid user, QString select,
    QList<QueryItem> filter, Decode decode, CancelToken cancel)
{
    QList<Row> result;
    std::optional<QUuid> cursor;
    while (true) {
        // Cancellation is checked before each page, so a long listing stops between requests.
        if (cancel.isCancelled())
            co_return std::unexpected(CloudFailure(Cancelled {}));
        QList<QueryItem> query {
            ownedBy(user),
            {QStringLiteral("select"), select},
            {QStringLiteral("order"), QStringLiteral("id.asc")},
            {QStringLiteral("limit"), QString::number(pageSize)},
        };
        // Extra filters follow the fixed items, so a caller's filter narrows the owner's rows and
        // never replaces the ownership filter.
        query.append(filter);
        if (cursor)
            query.append({QStringLiteral("id"), QStringLiteral("gt.") + uuidUpper(*cursor)});

        QString path = QStringLiteral("rest/v1/") + table;
        auto reply
            = co_await request(std::move(path), get(), std::move(query), token, std::nullopt, std::nullopt, cancel);
        if (!reply)
            co_return std::unexpected(reply.error());
        auto page = decodeArray<Row>(reply->bytes, decode);
        if (!page)
            co_return std::unexpected(CloudFailure(page.error()));
        const qsizetype count = page->size();
        // The cursor only moves on a non-empty page. An empty page is also shorter than pageSize,
        // so it returns at once.
        if (count > 0)
            cursor = page->constLast().id;
        result.append(std::move(*page));
        if (count < pageSize)
            co_return result;
    }
}

// Every column of every knowledge row the user owns, through the paged rows walk.
QCoro::Task<CloudResult<QList<CloudKnowledge>>> CloudAPI::knowledge(QString token, QUuid user, CancelToken cancel)
{
    QString table = QStringLiteral("knowledge_items");
    QString select = QStringLiteral("*");
    co_return co_await rows<CloudKnowledge>(
        std::move(table), token, user, std::move(select), {}, &CloudKnowledge::fromJson, cancel);
}

// The same body serves both paths. The id and user_id are added only when inserting.
QCoro::Task<CloudResult<CloudKnowledge>> CloudAPI::saveKnowledge(
    CloudKnowledge row, QString token, QUuid user, CancelToken cancel)
{
    QJsonObject body {
        {QStringLiteral("title"), row.title},
        {QStringLiteral("body"), row.body},
        {QStringLiteral("category"), row.category},
        {QStringLiteral("archived_at"), row.archived_at ? QJsonValue(*row.archived_at) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("section_id"), optionalUuid(row.section_id)},
        {QStringLiteral("related_questions"), json::fromStrings(row.related_questions.value_or(QStringList {}))},
        {QStringLiteral("kind"), row.kind ? QJsonValue(*row.kind) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("tags"), row.tags ? QJsonValue(json::fromStrings(*row.tags)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("voice_preference"),
            row.voice_preference ? QJsonValue(*row.voice_preference) : QJsonValue(QJsonValue::Null)},
    };
    QByteArray method;
    QList<QueryItem> query;
    // A row with updated_at is an edit of a known version: the filter includes that version, so if
    // the backend's row changed meanwhile, nothing matches and the reply array is empty.
    if (row.updated_at) {
        // Guarded update: it changes the row only when the backend still holds that version.
        method = "PATCH";
        query = {ownedBy(user), {QStringLiteral("id"), eq(uuidUpper(row.id))},
            {QStringLiteral("updated_at"), eq(*row.updated_at)}};
    } else {
        method = "POST";
        body.insert(QStringLiteral("id"), uuidUpper(row.id));
        body.insert(QStringLiteral("user_id"), uuidUpper(user));
    }
    auto encoded = encodeJson(body);
    if (!encoded)
        co_return std::unexpected(CloudFailure(encoded.error()));

    QString path = QStringLiteral("rest/v1/knowledge_items");
    // Asks the backend to return the written rows, so the stored version (including its new
    // updated_at) comes back.
    std::optional<QString> prefer = QStringLiteral("return=representation");
    auto reply = co_await request(
        std::move(path), method, std::move(query), token, std::move(*encoded), std::move(prefer), cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    auto stored = decodeArray<CloudKnowledge>(reply->bytes, &CloudKnowledge::fromJson);
    if (!stored)
        co_return std::unexpected(CloudFailure(stored.error()));
    // Anything but exactly one stored row, such as the empty array of a stale guarded update, is
    // reported as a conflict.
    if (stored->size() != 1)
        co_return std::unexpected(CloudFailure(CloudError::conflict()));
    co_return std::move(stored->first());
}

// Cached interviews are reused as they are. Only ids the cache lacks are fetched in full.
QCoro::Task<CloudResult<QList<CloudInterview>>> CloudAPI::interviews(
    QString token, QUuid user, QList<CloudInterview> cached, CancelToken cancel)
{
    const QString table = QStringLiteral("interview_sessions");
    QString idColumn = QStringLiteral("id");
    // First only the ids are listed, which is cheap next to full rows.
    auto listed = co_await rows<RowId>(table, token, user, std::move(idColumn), {}, &RowId::fromJson, cancel);
    if (!listed)
        co_return std::unexpected(listed.error());

    QSet<QUuid> onBackend;
    for (const RowId &row : *listed)
        onBackend.insert(row.id);
    QList<CloudInterview> result;
    QSet<QUuid> held;
    // Cached interviews no longer on the backend are dropped from the result.
    for (CloudInterview &interview : cached) {
        if (onBackend.contains(interview.id)) {
            held.insert(interview.id);
            result.append(std::move(interview));
        }
    }
    QList<QUuid> missing;
    QSet<QUuid> seen;
    // Ids are deduplicated, so each missing interview is fetched once.
    for (const RowId &row : *listed) {
        if (!held.contains(row.id) && !seen.contains(row.id)) {
            seen.insert(row.id);
            missing.append(row.id);
        }
    }

    // Missing ids go in batches of interviewBatchSize. If it were 20 and 45 ids were missing, the
    // batches would hold 20, 20 and 5 ids, each with its own row and analysis requests.
    for (qsizetype start = 0; start < missing.size(); start += interviewBatchSize) {
        const QString filter = inList(missing.mid(start, interviewBatchSize));
        QString all = QStringLiteral("*");
        QList<QueryItem> byId {{QStringLiteral("id"), filter}};
        auto fetched = co_await rows<CloudInterview>(
            table, token, user, std::move(all), std::move(byId), &CloudInterview::fromJson, cancel);
        if (!fetched)
            co_return std::unexpected(fetched.error());

        // The analyses of the same batch are read in one unpaged request, filtered by session_id
        // with the same id list.
        QString path = QStringLiteral("rest/v1/session_analysis");
        QList<QueryItem> query {ownedBy(user),
            {QStringLiteral("select"), QStringLiteral("session_id,payload")}, {QStringLiteral("session_id"), filter}};
        auto reply
            = co_await request(std::move(path), get(), std::move(query), token, std::nullopt, std::nullopt, cancel);
        if (!reply)
            co_return std::unexpected(reply.error());
        auto analyses = decodeArray<AnalysisRow>(reply->bytes, &AnalysisRow::fromJson);
        if (!analyses)
            co_return std::unexpected(CloudFailure(analyses.error()));

        for (CloudInterview &interview : *fetched) {
            // The analysis comes only from the analysis table: any value from the row is cleared,
            // and the first matching analysis wins.
            interview.analysis.reset();
            for (const AnalysisRow &row : *analyses) {
                if (row.session_id == interview.id) {
                    interview.analysis = row.payload;
                    break;
                }
            }
            // Fetched interviews follow the kept cached ones, in batch order.
            result.append(std::move(interview));
        }
    }
    co_return result;
}

QCoro::Task<CloudResult<void>> CloudAPI::saveInterview(
    CloudInterview interview, QString token, QUuid user, CancelToken cancel)
{
    QJsonObject row = interview.toJson();
    row.insert(QStringLiteral("user_id"), uuidUpper(user));
    // The analysis lives in its own table, so it is never sent inside the session row.
    row.remove(QStringLiteral("analysis"));

    // Without an analysis, the row is a plain insert. on_conflict=id with ignore-duplicates leaves
    // an existing row with that id unchanged rather than failing.
    if (!interview.analysis) {
        auto body = encodeJson(row);
        if (!body)
            co_return std::unexpected(CloudFailure(body.error()));
        // The size is checked on the encoded bytes before anything is sent.
        if (body->size() > maxInterviewRowBytes)
            co_return std::unexpected(CloudFailure(CloudError::tooLarge()));
        QString path = QStringLiteral("rest/v1/interview_sessions");
        QList<QueryItem> query {{QStringLiteral("on_conflict"), QStringLiteral("id")}};
        std::optional<QString> prefer = QStringLiteral("resolution=ignore-duplicates");
        auto reply = co_await request(
            std::move(path), post(), std::move(query), token, std::move(*body), std::move(prefer), cancel);
        if (!reply)
            co_return std::unexpected(reply.error());
        co_return CloudResult<void> {};
    }

    // With an analysis, the session and analysis go together in one procedure call. The analysis
    // alone and the whole call body each have their own byte limit.
    const QJsonObject analysis = interview.analysis->toJson();
    auto analysisBytes = encodeJson(analysis);
    if (!analysisBytes)
        co_return std::unexpected(CloudFailure(analysisBytes.error()));
    if (analysisBytes->size() > maxAnalysisBytes)
        co_return std::unexpected(CloudFailure(CloudError::tooLarge()));
    auto body = encodeJson(QJsonObject {{QStringLiteral("p_session"), row}, {QStringLiteral("p_analysis"), analysis}});
    if (!body)
        co_return std::unexpected(CloudFailure(body.error()));
    if (body->size() > maxAnalysisCallBytes)
        co_return std::unexpected(CloudFailure(CloudError::tooLarge()));
    QString path = QStringLiteral("rest/v1/rpc/save_session_analysis");
    auto reply = co_await request(std::move(path), post(), {}, token, std::move(*body), std::nullopt, cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return CloudResult<void> {};
}

// Deletes only a row that matches both the owner and the id.
QCoro::Task<CloudResult<void>> CloudAPI::deleteInterview(QUuid id, QString token, QUuid user, CancelToken cancel)
{
    QString path = QStringLiteral("rest/v1/interview_sessions");
    QByteArray method = QByteArrayLiteral("DELETE");
    QList<QueryItem> query {
        ownedBy(user), {QStringLiteral("id"), eq(uuidUpper(id))}};
    auto reply = co_await request(
        std::move(path), std::move(method), std::move(query), token, std::nullopt, std::nullopt, cancel);
    // The reply body is not read: any success status is returned as success.
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return CloudResult<void> {};
}

// Every library procedure replies with the whole library structure, decoded here.
QCoro::Task<CloudResult<LibraryStructure>> CloudAPI::libraryCall(
    QString procedure, QByteArray body, QString token, CancelToken cancel)
{
    QString path = QStringLiteral("rest/v1/rpc/") + procedure;
    auto reply = co_await request(std::move(path), post(), {}, token, std::move(body), std::nullopt, cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    auto structure = decodeValue<LibraryStructure>(reply->bytes, &LibraryStructure::fromJson);
    if (!structure)
        co_return std::unexpected(CloudFailure(structure.error()));
    co_return std::move(*structure);
}

// The procedure takes an empty JSON object as its arguments.
QCoro::Task<CloudResult<std::optional<LibraryStructure>>> CloudAPI::libraryStructure(QString token, CancelToken cancel)
{
    QString procedure = QStringLiteral("private_library_structure");
    QByteArray empty = QByteArrayLiteral("{}");
    auto structure = co_await libraryCall(std::move(procedure), std::move(empty), token, cancel);
    if (!structure)
        co_return std::unexpected(structure.error());
    // Whenever this call succeeds, the optional holds a value.
    co_return std::optional<LibraryStructure>(std::move(*structure));
}

// An absent parent or expected version is sent as JSON null.
QCoro::Task<CloudResult<LibraryStructure>> CloudAPI::editLibrary(QString token, QString type, QUuid id, QString title,
    std::optional<QUuid> parent, std::optional<QString> version, CancelToken cancel)
{
    auto body = encodeJson(QJsonObject {
        {QStringLiteral("node_type"), type},
        {QStringLiteral("node_id"), uuidUpper(id)},
        {QStringLiteral("node_title"), title},
        {QStringLiteral("parent_id"), optionalUuid(parent)},
        {QStringLiteral("expected_version"), version ? QJsonValue(*version) : QJsonValue(QJsonValue::Null)},
    });
    if (!body)
        co_return std::unexpected(CloudFailure(body.error()));
    QString procedure = QStringLiteral("edit_private_library");
    co_return co_await libraryCall(std::move(procedure), std::move(*body), token, cancel);
}

// Sends both the new order and the order the caller last saw, under ordered_ids and
// expected_order.
QCoro::Task<CloudResult<LibraryStructure>> CloudAPI::reorderLibrary(QString token, QString type,
    std::optional<QUuid> parent, QList<QUuid> ids, QList<QUuid> expected, CancelToken cancel)
{
    auto body = encodeJson(QJsonObject {
        {QStringLiteral("node_type"), type},
        {QStringLiteral("parent_id"), optionalUuid(parent)},
        {QStringLiteral("ordered_ids"), uuidArray(ids)},
        {QStringLiteral("expected_order"), uuidArray(expected)},
    });
    if (!body)
        co_return std::unexpected(CloudFailure(body.error()));
    QString procedure = QStringLiteral("reorder_private_library");
    co_return co_await libraryCall(std::move(procedure), std::move(*body), token, cancel);
}

} // namespace brivane
