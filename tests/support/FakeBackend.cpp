/*
 * Stands in for the app's auth, REST and RPC endpoints on a FakeHttpServer and keeps all data in
 * memory. The constructor registers one handler per method and path. Data handlers go through
 * guarded(), which checks the apikey header and then maps the bearer token to a user issued by
 * token(). Table requests are served from per-table lists of owner-tagged rows, filtered by
 * parseQuery() and matches(); library RPCs edit a per-user JSON structure with version and order
 * checks. Ids are stored as lower-case UUID text, so comparisons ignore the case that clients
 * send.
 */
#include "support/FakeBackend.h"

#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/ModelPreferences.h"

#include <algorithm>

namespace brivane::test {

namespace {

const QString tokenPath = QStringLiteral("/auth/v1/token");

// Gives a reply that carries only a status code, for the 201 and 204 answers with no body.
FakeHttpReply empty(int status)
{
    FakeHttpReply reply;
    reply.status = status;
    return reply;
}

// Errors carry a JSON object whose "message" field holds the given text.
FakeHttpReply refusal(int status, const char *message)
{
    return FakeHttpReply::json(status, QJsonObject {{QStringLiteral("message"), QString::fromLatin1(message)}});
}

// UUID text in lower case when it is one, the text itself otherwise.
QString normalized(const QString &text)
{
    const auto id = parseUuid(text);
    return id ? uuidLower(*id) : text;
}

// A JSON value that is not a string reads as empty text, which is kept as is.
QString lowerId(const QJsonValue &value)
{
    return normalized(value.toString());
}

// Input that is not an array yields an empty list; each element is normalized as lowerId() does.
QList<QString> uuidTexts(const QJsonValue &value)
{
    QList<QString> out;
    for (const QJsonValue &element : value.toArray())
        out.append(normalized(element.toString()));
    return out;
}

QJsonArray uuidArray(const QList<QString> &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

} // namespace

FakeBackend::FakeBackend(FakeHttpServer &server)
    : m_server(server)
{
    // Handlers capture this, so the backend must outlive every request the server can still route
    // to them. The token endpoint sits outside guarded() because it is how a caller gets a bearer
    // token in the first place.
    m_server.setHandler("POST", tokenPath, [this](const RecordedRequest &r) { return token(r); });
    m_server.setHandler("POST", QStringLiteral("/auth/v1/logout"), [this](const RecordedRequest &r) {
        return guarded(r, [&](const QUuid &, const Query &query) {
            // Only the exact query "scope=local" is accepted; any extra parameter is refused.
            if (query != Query {{QStringLiteral("scope"), QStringLiteral("local")}})
                return refusal(400, "scope");
            // guarded() has already checked the "Bearer " prefix, so dropping seven bytes leaves
            // the token. Once it is removed, later requests carrying it get 401.
            const QByteArray bearer = r.header("Authorization").value_or(QByteArray()).mid(7);
            m_accessTokens.remove(QString::fromUtf8(bearer));
            return empty(204);
        });
    });

    // Every listed table can be read with the same generic filter; writes exist only for
    // knowledge_items and interview_sessions.
    for (const char *table : {"knowledge_items", "interview_sessions", "session_analysis", "knowledge_packs",
             "knowledge_pack_entries"}) {
        const QString name = QString::fromLatin1(table);
        // name is captured by value because the loop variable ends with each pass.
        m_server.setHandler("GET", QStringLiteral("/rest/v1/") + name, [this, name](const RecordedRequest &r) {
            return guarded(r, [&](const QUuid &user, const Query &query) { return tableGet(name, user, query); });
        });
    }
    // POST inserts and PATCH updates share one handler, which tells them apart by method.
    for (const QByteArray &method : {QByteArray("POST"), QByteArray("PATCH")}) {
        m_server.setHandler(method, QStringLiteral("/rest/v1/knowledge_items"), [this](const RecordedRequest &r) {
            return guarded(r, [&](const QUuid &user, const Query &query) { return knowledgeWrite(r, user, query); });
        });
    }
    m_server.setHandler("POST", QStringLiteral("/rest/v1/interview_sessions"), [this](const RecordedRequest &r) {
        return guarded(r, [&](const QUuid &user, const Query &) { return interviewInsert(r, user); });
    });
    m_server.setHandler("DELETE", QStringLiteral("/rest/v1/interview_sessions"), [this](const RecordedRequest &r) {
        return guarded(r, [&](const QUuid &user, const Query &query) { return interviewDelete(user, query); });
    });
    m_server.setHandler("POST", QStringLiteral("/rest/v1/rpc/save_session_analysis"), [this](const RecordedRequest &r) {
        return guarded(r, [&](const QUuid &user, const Query &) { return saveAnalysis(r, user); });
    });
    m_server.setHandler(
        "POST", QStringLiteral("/rest/v1/rpc/private_library_structure"), [this](const RecordedRequest &r) {
            return guarded(
                r, [&](const QUuid &user, const Query &) { return FakeHttpReply::json(200, library(user)); });
        });
    m_server.setHandler("POST", QStringLiteral("/rest/v1/rpc/edit_private_library"), [this](const RecordedRequest &r) {
        return guarded(r, [&](const QUuid &user, const Query &) { return editLibrary(r, user); });
    });
    m_server.setHandler(
        "POST", QStringLiteral("/rest/v1/rpc/reorder_private_library"), [this](const RecordedRequest &r) {
            return guarded(r, [&](const QUuid &user, const Query &) { return reorderLibrary(r, user); });
        });
    // Model settings are routed outside guarded(): models() checks only the bearer token, not the
    // apikey.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("PUT")}) {
        m_server.setHandler(
            method, QStringLiteral("/api/settings/models"), [this](const RecordedRequest &r) { return models(r); });
    }
}

void FakeBackend::addUser(const QUuid &id, const QString &email, const QString &password, bool replyEmail)
{
    // Accounts are not checked for duplicates; token() takes the last one whose email and password
    // match.
    m_accounts.append({id, email, password, replyEmail});
}

QString FakeBackend::issueAccessToken(const QUuid &user)
{
    // Each call bumps the shared serial, so access tokens never repeat. token() reuses the new
    // serial for the paired refresh token.
    const QString token = QStringLiteral("access-%1").arg(++m_tokenSerial);
    m_accessTokens.insert(token, user);
    return token;
}

void FakeBackend::addRow(const QString &table, const QUuid &user, QJsonObject row)
{
    // Seeded rows get the same id normalization as written ones, and their user_id is overwritten
    // with the owner passed here.
    row.insert(QStringLiteral("id"), lowerId(row.value(QStringLiteral("id"))));
    if (row.contains(QStringLiteral("session_id")))
        row.insert(QStringLiteral("session_id"), lowerId(row.value(QStringLiteral("session_id"))));
    row.insert(QStringLiteral("user_id"), uuidLower(user));
    m_tables[table].append({uuidLower(user), row});
}

QList<QJsonObject> FakeBackend::rows(const QString &table, const QUuid &user) const
{
    QList<QJsonObject> out;
    // Gives only the rows owned by user, in insertion order.
    for (const StoredRow &stored : m_tables.value(table)) {
        if (stored.user == uuidLower(user))
            out.append(stored.row);
    }
    return out;
}

QString FakeBackend::nextStamp() const
{
    // The serial goes into the fractional seconds, zero-padded to six digits: serial 0 gives
    // "000001" and serial 1 gives "000002". Stamps therefore compare in issue order as text, up to
    // 999999. This only peeks at the next stamp; stamp() consumes it.
    return QStringLiteral("2025-01-01T09:00:00.%1+00:00").arg(m_stampSerial + 1, 6, 10, QLatin1Char('0'));
}

QString FakeBackend::stamp()
{
    const QString next = nextStamp();
    ++m_stampSerial;
    return next;
}

void FakeBackend::setLibrary(const QUuid &user, const QJsonObject &structure)
{
    m_libraries.insert(user, structure);
}

QJsonObject FakeBackend::library(const QUuid &user) const
{
    // A user with no stored structure sees empty collections and sections, and no entry_order.
    return m_libraries.value(
        user, QJsonObject {{QStringLiteral("collections"), QJsonArray()}, {QStringLiteral("sections"), QJsonArray()}});
}

bool FakeBackend::keyMatches(const RecordedRequest &request) const
{
    // A missing header gives an empty optional, which never equals the key.
    return request.header("apikey") == QByteArray(apiKey);
}

std::optional<QUuid> FakeBackend::userOf(const RecordedRequest &request) const
{
    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    // The scheme is matched case-sensitively, so "bearer x" counts as no token.
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    const auto it = m_accessTokens.constFind(QString::fromUtf8(authorization.mid(7)));
    if (it == m_accessTokens.cend())
        return std::nullopt;
    return *it;
}

FakeHttpReply FakeBackend::guarded(
    const RecordedRequest &request, const std::function<FakeHttpReply(const QUuid &, const Query &)> &serve) const
{
    // The key is checked before the token, so a request missing both gets the API key message. An
    // unknown or logged-out token reads as "JWT expired".
    if (!keyMatches(request))
        return refusal(401, "No API key found in request");
    const auto user = userOf(request);
    if (!user)
        return refusal(401, "JWT expired");
    return serve(*user, parseQuery(request.rawQuery));
}

FakeBackend::Query FakeBackend::parseQuery(const QByteArray &raw)
{
    Query query;
    if (raw.isEmpty())
        return query;
    // Parameter order and duplicates are kept, because tableGet() and matches() walk the list and
    // the logout and token handlers compare it whole.
    for (QByteArray part : raw.split('&')) {
        // As a form decoder would: a "+" that was not escaped reads as a space.
        part.replace('+', ' ');
        // The '+' is replaced before percent-decoding, so "a=b+c%2B" gives name "a" and value "b
        // c+". A part without '=' becomes a name with an empty value.
        const qsizetype equals = part.indexOf('=');
        const QByteArray name = equals < 0 ? part : part.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        query.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return query;
}

bool FakeBackend::matches(const StoredRow &stored, const Query &query)
{
    for (const auto &[name, condition] : query) {
        // These are shaping parameters read by tableGet(), not filters.
        if (name == u"select" || name == u"order" || name == u"limit" || name == u"offset" || name == u"on_conflict")
            continue;
        // user_id is taken from the stored owner rather than from the row copy. Fields that are
        // not strings read as empty text.
        const QString field = name == u"user_id" ? stored.user : stored.row.value(name).toString();
        if (condition.startsWith(u"eq.")) {
            if (normalized(condition.mid(3)) != normalized(field))
                return false;
        } else if (condition.startsWith(u"gt.")) {
            // gt. compares text after normalization, so numbers compare by characters: "10" is not
            // greater than "9".
            if (!(normalized(field) > normalized(condition.mid(3))))
                return false;
        } else if (condition.startsWith(u"in.(") && condition.endsWith(u')')) {
            QSet<QString> members;
            // "in.(a,b)" has size 8, and mid(4, 3) gives "a,b". Members are not trimmed, so a
            // space after a comma stays part of the member.
            for (const QString &member : condition.mid(4, condition.size() - 5).split(u','))
                members.insert(normalized(member));
            if (!members.contains(normalized(field)))
                return false;
        } else {
            // Any other operator fails the row, so an unknown filter returns no rows rather than
            // all of them.
            return false;
        }
    }
    return true;
}

QJsonObject FakeBackend::selected(const QJsonObject &row, const QString &select)
{
    if (select == u"*")
        return row;
    QJsonObject out;
    // The column list is split on commas with no trimming.
    for (const QString &column : select.split(u','))
        out.insert(column, row.value(column));
    return out;
}

FakeHttpReply FakeBackend::tableGet(const QString &table, const QUuid &, const Query &query) const
{
    QString select = QStringLiteral("*");
    qsizetype limit = -1;
    qsizetype offset = 0;
    QString order;
    // A later repeat of a parameter overrides an earlier one; a non-numeric limit or offset reads
    // as 0.
    for (const auto &[name, value] : query) {
        if (name == u"select")
            select = value;
        else if (name == u"limit")
            limit = value.toLongLong();
        else if (name == u"offset")
            offset = value.toLongLong();
        else if (name == u"order")
            order = value;
    }
    const bool ordered = order == u"id.asc";
    QList<QJsonObject> found;
    // The caller's id is not applied here; rows are limited to one owner only by a user_id
    // condition in the query.
    for (const StoredRow &stored : m_tables.value(table)) {
        if (matches(stored, query))
            found.append(stored.row);
    }
    // Other order values leave insertion order. stable_sort keeps insertion order among equal
    // keys, and a row with no position counts as 0.
    if (ordered) {
        std::stable_sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("id")).toString() < b.value(QStringLiteral("id")).toString();
        });
    }
    if (order == u"position.asc") {
        std::stable_sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("position")).toDouble() < b.value(QStringLiteral("position")).toDouble();
        });
    }
    // The offset is clamped to 0..size before the limit is applied; a negative limit, the default,
    // means no limit. For example, 5 rows with offset=4 and limit=3 leave one row.
    found.remove(0, std::min(std::max<qsizetype>(offset, 0), found.size()));
    if (limit >= 0 && found.size() > limit)
        found.resize(limit);
    QJsonArray array;
    for (const QJsonObject &row : found)
        array.append(selected(row, select));
    return FakeHttpReply::json(200, array);
}

FakeHttpReply FakeBackend::knowledgeWrite(const RecordedRequest &request, const QUuid &user, const Query &query)
{
    const QJsonObject body = request.jsonBody();
    QList<StoredRow> &table = m_tables[QStringLiteral("knowledge_items")];
    QJsonArray written;
    if (request.method == "POST") {
        // The body's user_id must name the caller.
        if (normalized(body.value(QStringLiteral("user_id")).toString()) != uuidLower(user))
            return refusal(403, "row-level security");
        const QString id = lowerId(body.value(QStringLiteral("id")));
        // Duplicate ids are checked across every owner's rows, not just the caller's.
        for (const StoredRow &stored : table) {
            if (stored.row.value(QStringLiteral("id")).toString() == id)
                return refusal(409, "duplicate key");
        }
        QJsonObject row = body;
        row.insert(QStringLiteral("id"), id);
        row.insert(QStringLiteral("user_id"), uuidLower(user));
        // Each insert or update takes a fresh stamp, so updated_at grows with every write.
        row.insert(QStringLiteral("updated_at"), stamp());
        table.append({uuidLower(user), row});
        written.append(row);
    } else {
        // PATCH touches only the caller's rows that match the filter. id and user_id in the body
        // are ignored; other keys overwrite or add fields. When nothing matches, nothing is
        // written and success is still reported.
        for (StoredRow &stored : table) {
            if (stored.user != uuidLower(user) || !matches(stored, query))
                continue;
            for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
                if (it.key() != u"id" && it.key() != u"user_id")
                    stored.row.insert(it.key(), it.value());
            }
            stored.row.insert(QStringLiteral("updated_at"), stamp());
            written.append(stored.row);
        }
    }
    // Rows are sent back only when the Prefer header asks for a representation, with 201 for an
    // insert and 200 for an update; otherwise the reply is 204 with no body.
    const bool represent = request.header("Prefer").value_or(QByteArray()).contains("return=representation");
    return represent ? FakeHttpReply::json(request.method == "POST" ? 201 : 200, written) : empty(204);
}

FakeHttpReply FakeBackend::interviewInsert(const RecordedRequest &request, const QUuid &user)
{
    const QJsonObject body = request.jsonBody();
    if (normalized(body.value(QStringLiteral("user_id")).toString()) != uuidLower(user))
        return refusal(403, "row-level security");
    const QString id = lowerId(body.value(QStringLiteral("id")));
    QList<StoredRow> &table = m_tables[QStringLiteral("interview_sessions")];
    for (const StoredRow &stored : table) {
        if (stored.row.value(QStringLiteral("id")).toString() == id) {
            // With ignore-duplicates, a duplicate is accepted silently with 201 and the stored row
            // stays as it was.
            const bool ignore
                = request.header("Prefer").value_or(QByteArray()).contains("resolution=ignore-duplicates");
            return ignore ? empty(201) : refusal(409, "duplicate key");
        }
    }
    // Unlike knowledge items, sessions get no updated_at stamp.
    QJsonObject row = body;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("user_id"), uuidLower(user));
    table.append({uuidLower(user), row});
    return empty(201);
}

FakeHttpReply FakeBackend::interviewDelete(const QUuid &user, const Query &query)
{
    QList<StoredRow> &table = m_tables[QStringLiteral("interview_sessions")];
    // A delete whose filters match nothing still answers 204.
    table.removeIf([&](const StoredRow &stored) { return stored.user == uuidLower(user) && matches(stored, query); });
    return empty(204);
}

FakeHttpReply FakeBackend::saveAnalysis(const RecordedRequest &request, const QUuid &user)
{
    const QJsonObject body = request.jsonBody();
    QJsonObject session = body.value(QStringLiteral("p_session")).toObject();
    const QJsonObject payload = body.value(QStringLiteral("p_analysis")).toObject();
    const auto id = parseUuid(session.value(QStringLiteral("id")).toString());
    // Checks run in order: a missing or non-UUID session id, or an empty analysis, gives 400
    // before staleAnalyses is consulted, and both come before the ownership check.
    if (!id || payload.isEmpty())
        return refusal(400, "invalid input");
    // A session id listed in staleAnalyses always gets 409, whatever the body holds.
    if (staleAnalyses.contains(*id))
        return refusal(409, "stale analysis version");
    if (normalized(session.value(QStringLiteral("user_id")).toString()) != uuidLower(user))
        return refusal(403, "row-level security");

    session.insert(QStringLiteral("id"), uuidLower(*id));
    session.insert(QStringLiteral("user_id"), uuidLower(user));
    QList<StoredRow> &sessions = m_tables[QStringLiteral("interview_sessions")];
    // The session row with this id is replaced whatever its owner, then the analysis for that
    // session is replaced the same way. One save therefore leaves one session and one analysis per
    // id, and the analysis gets a fresh id on each save.
    sessions.removeIf(
        [&](const StoredRow &stored) { return stored.row.value(QStringLiteral("id")) == uuidLower(*id); });
    sessions.append({uuidLower(user), session});
    QList<StoredRow> &analyses = m_tables[QStringLiteral("session_analysis")];
    analyses.removeIf(
        [&](const StoredRow &stored) { return stored.row.value(QStringLiteral("session_id")) == uuidLower(*id); });
    analyses.append({uuidLower(user),
        QJsonObject {{QStringLiteral("id"), uuidLower(newUuid())}, {QStringLiteral("session_id"), uuidLower(*id)},
            {QStringLiteral("user_id"), uuidLower(user)}, {QStringLiteral("payload"), payload}}});
    return empty(204);
}

FakeHttpReply FakeBackend::editLibrary(const RecordedRequest &request, const QUuid &user)
{
    const QJsonObject body = request.jsonBody();
    const QString type = body.value(QStringLiteral("node_type")).toString();
    const QString id = lowerId(body.value(QStringLiteral("node_id")));
    const QJsonValue expected = body.value(QStringLiteral("expected_version"));
    const QJsonValue parent = body.value(QStringLiteral("parent_id"));
    QJsonObject structure = library(user);
    // listKey is chosen before the type is checked; an unknown type is refused just after.
    const QString listKey = type == u"collection" ? QStringLiteral("collections") : QStringLiteral("sections");
    if (type != u"collection" && type != u"section")
        return refusal(400, "unknown node type");
    QJsonArray list = structure.value(listKey).toArray();
    // An existing node is updated only when expected_version equals its current updated_at text;
    // its title is replaced and it gets a new stamp.
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject node = list[i].toObject();
        if (lowerId(node.value(QStringLiteral("id"))) != id)
            continue;
        if (expected.toString() != node.value(QStringLiteral("updated_at")).toString())
            return refusal(409, "stale version");
        node.insert(QStringLiteral("title"), body.value(QStringLiteral("node_title")));
        node.insert(QStringLiteral("updated_at"), stamp());
        list[i] = node;
        structure.insert(listKey, list);
        m_libraries.insert(user, structure);
        return FakeHttpReply::json(200, structure);
    }
    // Creating a node needs expected_version as JSON null. An absent key reads as undefined, which
    // is not null, so it is refused as stale.
    if (!expected.isNull())
        return refusal(409, "stale version");
    QJsonObject node {{QStringLiteral("id"), id}, {QStringLiteral("title"), body.value(QStringLiteral("node_title"))},
        {QStringLiteral("updated_at"), stamp()}};
    // A section must point at an existing collection, stored as collection_id; collections take no
    // parent.
    if (type == u"section") {
        const QString collection = lowerId(parent);
        const QJsonArray collections = structure.value(QStringLiteral("collections")).toArray();
        const bool known = std::any_of(collections.begin(), collections.end(),
            [&](const QJsonValue &c) { return lowerId(c.toObject().value(QStringLiteral("id"))) == collection; });
        if (!known)
            return refusal(400, "unknown parent");
        node.insert(QStringLiteral("collection_id"), collection);
    }
    list.append(node);
    structure.insert(listKey, list);
    m_libraries.insert(user, structure);
    return FakeHttpReply::json(200, structure);
}

FakeHttpReply FakeBackend::reorderLibrary(const RecordedRequest &request, const QUuid &user)
{
    const QJsonObject body = request.jsonBody();
    const QString type = body.value(QStringLiteral("node_type")).toString();
    // A null parent becomes empty text, which for sections selects those with no collection_id.
    const QString parent = body.value(QStringLiteral("parent_id")).isNull()
        ? QString()
        : lowerId(body.value(QStringLiteral("parent_id")));
    const QList<QString> ordered = uuidTexts(body.value(QStringLiteral("ordered_ids")));
    const QList<QString> expected = uuidTexts(body.value(QStringLiteral("expected_order")));
    QJsonObject structure = library(user);

    // Entry order is checked only against expected_order; the new order is stored without the
    // permutation check that nodes get.
    if (type == u"entry") {
        if (uuidTexts(structure.value(QStringLiteral("entry_order"))) != expected)
            return refusal(409, "stale order");
        structure.insert(QStringLiteral("entry_order"), uuidArray(ordered));
        m_libraries.insert(user, structure);
        return FakeHttpReply::json(200, structure);
    }
    if (type != u"collection" && type != u"section")
        return refusal(400, "unknown node type");

    const QString listKey = type == u"collection" ? QStringLiteral("collections") : QStringLiteral("sections");
    QJsonArray list = structure.value(listKey).toArray();
    QList<qsizetype> positions;
    QList<QString> current;
    // Sections are grouped by their parent collection, while collections form one group. positions
    // records where each group member sits in the full list.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject node = list[i].toObject();
        if (type == u"section" && lowerId(node.value(QStringLiteral("collection_id"))) != parent)
            continue;
        positions.append(i);
        current.append(lowerId(node.value(QStringLiteral("id"))));
    }
    if (current != expected)
        return refusal(409, "stale order");
    // Sorting both lists tests whether ordered holds exactly the same ids as the group.
    QList<QString> sortedNew = ordered, sortedCurrent = current;
    std::sort(sortedNew.begin(), sortedNew.end());
    std::sort(sortedCurrent.begin(), sortedCurrent.end());
    if (sortedNew != sortedCurrent)
        return refusal(400, "not a permutation");
    const QJsonArray before = list;
    // Group members are rewritten in place and other nodes stay where they were. For example, list
    // [A, x, B] with the group at positions 0 and 2 and ordered [B, A]: list[0] becomes before[2],
    // which is B, and list[2] becomes before[0], which is A, giving [B, x, A].
    for (qsizetype k = 0; k < positions.size(); ++k)
        list[positions[k]] = before[positions[current.indexOf(ordered[k])]];
    structure.insert(listKey, list);
    m_libraries.insert(user, structure);
    return FakeHttpReply::json(200, structure);
}

FakeHttpReply FakeBackend::token(const RecordedRequest &request)
{
    if (!keyMatches(request))
        return refusal(401, "No API key found in request");
    const Query query = parseQuery(request.rawQuery);
    const QJsonObject body = request.jsonBody();
    std::optional<QUuid> user;
    // The grant type must be the whole query; extra parameters fall through to "unsupported grant
    // type".
    if (query == Query {{QStringLiteral("grant_type"), QStringLiteral("password")}}) {
        // There is no break, so with duplicate credentials the last matching account wins.
        for (const Account &account : m_accounts) {
            if (account.email == body.value(QStringLiteral("email")).toString()
                && account.password == body.value(QStringLiteral("password")).toString())
                user = account.id;
        }
        if (!user)
            return FakeHttpReply::json(400, QJsonObject {{QStringLiteral("error"), QStringLiteral("invalid_grant")}});
    } else if (query == Query {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}) {
        const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
        const auto it = m_refreshTokens.constFind(refresh);
        if (it == m_refreshTokens.cend())
            return FakeHttpReply::json(400, QJsonObject {{QStringLiteral("error"), QStringLiteral("invalid_grant")}});
        // When refreshAnswersFor is set, every refresh grant logs in as that user instead of the
        // token's owner. The used token is removed before a new pair is issued.
        user = refreshAnswersFor.value_or(*it);
        m_refreshTokens.remove(refresh); // refresh tokens are single use
    } else {
        return refusal(400, "unsupported grant type");
    }

    const QString access = issueAccessToken(*user);
    // This reuses the serial just taken for the access token, so a pair reads "access-3" and
    // "refresh-3".
    const QString refresh = QStringLiteral("refresh-%1").arg(m_tokenSerial);
    m_refreshTokens.insert(refresh, *user);
    QJsonObject userJson {
        {QStringLiteral("id"), uuidLower(*user)}, {QStringLiteral("aud"), QStringLiteral("authenticated")}};
    // email stays null unless an account with this id was added with replyEmail.
    userJson.insert(QStringLiteral("email"), QJsonValue(QJsonValue::Null));
    for (const Account &account : m_accounts) {
        if (account.id == *user && account.replyEmail)
            userJson.insert(QStringLiteral("email"), account.email);
    }
    QJsonObject reply {{QStringLiteral("access_token"), access}, {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("token_type"), QStringLiteral("bearer")}, {QStringLiteral("expires_in"), replyExpiresIn},
        {QStringLiteral("user"), userJson}};
    // expires_at is included only when replyExpiresAt is set; expires_in always comes from
    // replyExpiresIn.
    if (replyExpiresAt)
        reply.insert(QStringLiteral("expires_at"), *replyExpiresAt);
    return FakeHttpReply::json(200, reply);
}

FakeHttpReply FakeBackend::models(const RecordedRequest &request)
{
    // There is no apikey check here, unlike in guarded().
    const auto user = userOf(request);
    if (!user)
        return refusal(401, "unauthorized");
    if (request.method == "PUT") {
        const QJsonObject preferences = request.jsonBody();
        // PUT stores the body as sent, without validation, and echoes it under "preferences".
        modelPreferences.insert(*user, preferences);
        return FakeHttpReply::json(200, QJsonObject {{QStringLiteral("preferences"), preferences}});
    }
    // A user who never saved settings gets the defaults from a default-constructed
    // ModelPreferences.
    return FakeHttpReply::json(200,
        QJsonObject {{QStringLiteral("preferences"), modelPreferences.value(*user, ModelPreferences {}.toJson())}});
}

} // namespace brivane::test
