#pragma once

#include "support/FakeHttpServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane::test {

// The hosted backend and the service's model settings, played on a FakeHttpServer: the
// token endpoint (password and refresh-token grants), logout, the tables
// "knowledge_items", "interview_sessions" and "session_analysis" with the filters the
// client sends (user_id=eq., id=eq./gt./in.(), updated_at=eq., order=id.asc or
// position.asc, limit, offset), the library and analysis procedures, and
// "/api/settings/models". The shared tables "knowledge_packs" and "knowledge_pack_entries"
// are read the same way; every signed-in user sees their rows, whoever added them.
//
// Rows are kept as the backend would return them: ids in lower case, "updated_at" stamps
// with fractional seconds and "+00:00". Every backend call needs the publishable key in
// "apikey"; table and procedure calls also need a bearer token that the fake issued.
// Error variants are scripted on the server itself: an enqueued reply is served before
// the fake's handler.
class FakeBackend
{
public:
    // 46 characters, like the real publishable key.
    static constexpr const char *apiKey = "sb_publishable_test_key_000000000000000000000_";

    explicit FakeBackend(FakeHttpServer &server);

    [[nodiscard]] FakeHttpServer &server() { return m_server; }

    // Accounts. `email` null in replies when `replyEmail` is false.
    void addUser(const QUuid &id, const QString &email, const QString &password, bool replyEmail = true);
    // A valid access token of the user, as if it had signed in.
    [[nodiscard]] QString issueAccessToken(const QUuid &user);
    // Token replies carry "expires_at" only when this is set; "expires_in" always.
    std::optional<double> replyExpiresAt = 1'900'000'000.5;
    double replyExpiresIn = 3600;
    // The user that refresh-token grants answer for; the refresh token's own user when unset.
    std::optional<QUuid> refreshAnswersFor;

    // Tables. Rows are stored whole; "user_id" holds the owner in lower case.
    void addRow(const QString &table, const QUuid &user, QJsonObject row);
    [[nodiscard]] QList<QJsonObject> rows(const QString &table, const QUuid &user) const;
    // The stamp the next write gets; stamps contain "+" so guards must send "%2B".
    [[nodiscard]] QString nextStamp() const;

    // The library structure of a user ({"collections":[],"sections":[]} until set).
    void setLibrary(const QUuid &user, const QJsonObject &structure);
    [[nodiscard]] QJsonObject library(const QUuid &user) const;

    // Conversations whose analysis save is refused with 409, as for a stale version.
    QSet<QUuid> staleAnalyses;

    // Model preferences stored by the service per user.
    QHash<QUuid, QJsonObject> modelPreferences;

private:
    struct StoredRow {
        QString user; // lower case
        QJsonObject row;
    };
    using Query = QList<std::pair<QString, QString>>;

    [[nodiscard]] std::optional<QUuid> userOf(const RecordedRequest &request) const;
    [[nodiscard]] bool keyMatches(const RecordedRequest &request) const;
    [[nodiscard]] FakeHttpReply guarded(
        const RecordedRequest &request, const std::function<FakeHttpReply(const QUuid &, const Query &)> &serve) const;
    [[nodiscard]] static Query parseQuery(const QByteArray &raw);
    [[nodiscard]] static bool matches(const StoredRow &stored, const Query &query);
    [[nodiscard]] static QJsonObject selected(const QJsonObject &row, const QString &select);
    [[nodiscard]] QString stamp();

    FakeHttpReply token(const RecordedRequest &request);
    FakeHttpReply tableGet(const QString &table, const QUuid &user, const Query &query) const;
    FakeHttpReply knowledgeWrite(const RecordedRequest &request, const QUuid &user, const Query &query);
    FakeHttpReply interviewInsert(const RecordedRequest &request, const QUuid &user);
    FakeHttpReply interviewDelete(const QUuid &user, const Query &query);
    FakeHttpReply saveAnalysis(const RecordedRequest &request, const QUuid &user);
    FakeHttpReply editLibrary(const RecordedRequest &request, const QUuid &user);
    FakeHttpReply reorderLibrary(const RecordedRequest &request, const QUuid &user);
    FakeHttpReply models(const RecordedRequest &request);

    struct Account {
        QUuid id;
        QString email;
        QString password;
        bool replyEmail = true;
    };

    FakeHttpServer &m_server;
    QList<Account> m_accounts;
    QHash<QString, QUuid> m_accessTokens;
    QHash<QString, QUuid> m_refreshTokens;
    int m_tokenSerial = 0;
    int m_stampSerial = 0;
    QMap<QString, QList<StoredRow>> m_tables;
    QHash<QUuid, QJsonObject> m_libraries;
};

} // namespace brivane::test
