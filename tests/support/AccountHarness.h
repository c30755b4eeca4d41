#pragma once

#include "app/account/CloudAccount.h"
#include "app/account/CloudStorage.h"
#include "app/journal/SessionJournal.h"
#include "core/async/ManualClock.h"
#include "platform/credentials/FakeCredentialStore.h"

#include "support/AsyncTest.h"
#include "support/FakeBackend.h"
#include "support/FakeHttpServer.h"
#include "support/FakeReviewService.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace brivane::test {

inline const QUuid alice = parseUuid(u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D").value();
inline const QUuid bob = parseUuid(u"FFEEDDCC-BBAA-4998-8776-655443322110").value();

inline QUuid numbered(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

// Account storage over the real files and an in-memory credential store, with scripted
// replica failures and a count of replica writes.
class ScriptedStorage final : public AccountStorage
{
public:
    explicit ScriptedStorage(std::shared_ptr<FakeCredentialStore> keychain)
        : m_inner(std::move(keychain), QStringLiteral("test.brivane.account"))
    { }

    QCoro::Task<std::expected<std::optional<CloudCredential>, AppError>> readCredential() override
    {
        auto reading = m_inner.readCredential();
        co_return co_await std::move(reading);
    }
    QCoro::Task<std::expected<void, AppError>> saveCredential(std::optional<CloudCredential> credential) override
    {
        ++credentialWrites;
        auto saving = m_inner.saveCredential(std::move(credential));
        co_return co_await std::move(saving);
    }
    std::expected<AccountReplica, AppError> readReplica(const std::optional<QUuid> &user) override
    {
        if (failReadReplica)
            return std::unexpected(AppError {QStringLiteral("The replica could not be read.")});
        return m_inner.readReplica(user);
    }
    // May run on any thread; the flags and counters below are atomic for that.
    std::expected<void, AppError> saveReplica(const AccountReplica &replica, const std::optional<QUuid> &user) override
    {
        const bool onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (onGuiThread)
            wroteOnGuiThread = true;
        ++writesStarted;
        if (holdWrites && !onGuiThread)
            (void)m_released.tryAcquire(1, 5000);
        if (failSaveReplica)
            return std::unexpected(AppError {QStringLiteral("The disk is full.")});
        ++replicaWrites;
        return m_inner.saveReplica(replica, user);
    }

    // Lets held writes go on.
    void releaseWrites()
    {
        holdWrites = false;
        m_released.release(1000);
    }

    std::atomic<bool> failReadReplica = false;
    std::atomic<bool> failSaveReplica = false;
    std::atomic<int> replicaWrites = 0;
    int credentialWrites = 0;
    // Writes started, failed ones included, and whether one ran on the GUI thread.
    std::atomic<int> writesStarted = 0;
    std::atomic<bool> wroteOnGuiThread = false;
    // While set, a write off the GUI thread waits (at most 5 s) for releaseWrites().
    std::atomic<bool> holdWrites = false;

private:
    CloudStorage m_inner;
    QSemaphore m_released;
};

template <class T> T run(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task), std::chrono::seconds(20));
    if (!result)
        throw std::runtime_error("the call did not end");
    return std::move(*result);
}

inline void run(QCoro::Task<void> task)
{
    auto wrapped = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    }(std::move(task));
    if (!runTask(std::move(wrapped), std::chrono::seconds(20)))
        throw std::runtime_error("the call did not end");
}

// The fake backend, review service and model settings on one loopback server, a manual
// clock, an in-memory keychain and an account built over them. The account's timer is
// paced by the manual clock, so nothing waits 20 s.
class AccountHarness : public ::testing::Test
{
protected:
    AccountHarness()
    {
        backend.addUser(alice, u"alice@example.com"_qs, u"alice-pass"_qs);
        backend.addUser(bob, u"bob@example.com"_qs, u"bob-pass"_qs);
        reviews.setList(QJsonArray());
    }

    CloudAPI::Config backendConfig() const
    {
        return {server.baseUrl(), QString::fromLatin1(FakeBackend::apiKey), clock->wallClock()};
    }

    CloudAccount::Environment environment() const
    {
        CloudAccount::Environment env;
        env.wallClock = clock->wallClock();
        env.timerClock = clock;
        env.libraryBackend = backendConfig();
        env.modelSettings = {server.baseUrl()};
        env.reviewServiceUrl = server.baseUrl();
        return env;
    }

    CloudAccount &make(QList<KnowledgeItem> guest = {}, bool enabled = true)
    {
        account = std::make_unique<CloudAccount>(std::move(guest), enabled, api, storage, environment());
        account->setOnKnowledge([this](const QList<KnowledgeItem> &items) { shown.append(items); });
        return *account;
    }

    [[nodiscard]] double nowSeconds() const
    {
        return static_cast<double>(clock->wallNow().toMSecsSinceEpoch()) / 1000.0;
    }

    // A session the fake backend knows (its refresh token works), expiring as given.
    CloudCredential credentialFor(const QUuid &user, std::optional<double> expiresAt = std::nullopt)
    {
        const QString email = user == alice ? u"alice@example.com"_qs : u"bob@example.com"_qs;
        const QString password = user == alice ? u"alice-pass"_qs : u"bob-pass"_qs;
        CloudResult<CloudCredential> credential = run(api->signIn(email, password));
        if (!credential)
            throw std::runtime_error("the fake backend refused the sign-in");
        if (expiresAt)
            credential->expires_at = *expiresAt;
        return *credential;
    }

    void storeCredential(const CloudCredential &credential)
    {
        ASSERT_TRUE(run(storage->saveCredential(credential)).has_value());
        storage->credentialWrites = 0;
    }

    // The credential as the keyring holds it now.
    std::optional<CloudCredential> storedCredential() { return run(storage->readCredential()).value(); }

    void storeReplica(const AccountReplica &replica, const std::optional<QUuid> &owner)
    {
        ASSERT_TRUE(storage->saveReplica(replica, owner).has_value());
        storage->replicaWrites = 0;
    }

    // Signs in through the account and waits for the pass that sign-in starts.
    void signInAndSettle(const QUuid &user)
    {
        const QString email = user == alice ? u"alice@example.com"_qs : u"bob@example.com"_qs;
        const QString password = user == alice ? u"alice-pass"_qs : u"bob-pass"_qs;
        run(account->signIn(email, password));
        ASSERT_EQ(account->user() ? account->user()->id : QUuid(), user) << account->message().toStdString();
        settle();
    }

    // Waits for the account's replica writes; then the file of the owner as it is.
    std::expected<AccountReplica, AppError> onDisk(const std::optional<QUuid> &owner)
    {
        if (account)
            (void)run(account->persisted());
        return storage->readReplica(owner);
    }

    // The replica writes made so far, once the account's writes have ended.
    int writtenCount()
    {
        if (account)
            (void)run(account->persisted());
        return storage->replicaWrites;
    }

    // Waits until no pass runs. The start-up read, the sync timer's first tick and the pass it
    // starts each come on a later turn of the loop.
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return !account->loading(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitForQueuedWork());
        ASSERT_TRUE(waitUntil([this] { return !account->syncing(); }, std::chrono::seconds(20)));
    }

    // Requests a pass and waits for its end.
    void syncNow()
    {
        account->requestSync();
        ASSERT_TRUE(account->syncing());
        settle();
    }

    [[nodiscard]] qsizetype requestsTo(const QByteArray &method, const QString &path) const
    {
        return server.requestsTo(method, path).size();
    }

    std::shared_ptr<ManualClock> clock
        = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    FakeHttpServer server;
    FakeBackend backend {server};
    FakeReviewService reviews {server};
    std::shared_ptr<FakeCredentialStore> keychain = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<ScriptedStorage> storage = std::make_shared<ScriptedStorage>(keychain);
    std::shared_ptr<CloudAPI> api = std::make_shared<CloudAPI>(backendConfig());
    std::unique_ptr<CloudAccount> account;
    // Every list the account handed to the application, in order.
    QList<QList<KnowledgeItem>> shown;
};

inline KnowledgeItem item(int n, const QString &title = {})
{
    KnowledgeItem knowledge;
    knowledge.id = numbered(n);
    knowledge.title = title.isEmpty() ? QStringLiteral("Item %1").arg(n) : title;
    knowledge.body = QStringLiteral("Body %1").arg(n);
    knowledge.selected = true;
    return knowledge;
}

inline QJsonObject knowledgeRow(int n, const QString &stamp = u"2024-06-01T10:00:00.5+00:00"_qs)
{
    return QJsonObject {{u"id"_qs, uuidLower(numbered(n))}, {u"title"_qs, QStringLiteral("Row %1").arg(n)},
        {u"body"_qs, u"Body"_qs}, {u"category"_qs, u"story"_qs}, {u"updated_at"_qs, stamp}};
}

inline CloudInterview conversation(const QUuid &id, const QString &said = u"Tell me about yourself."_qs)
{
    CloudInterview record;
    record.id = id;
    record.title = u"Acme · Technical"_qs;
    record.company = u"Acme"_qs;
    record.role = u"Engineer"_qs;
    record.interviewed_on = u"2025-02-28"_qs;
    record.import_hash = QString(64, u'a');
    if (!said.isEmpty())
        record.content.conversation.append(Transcript {u"segment-1"_qs, Speaker::interviewer, said, true, 1.5});
    record.last_event_seconds = 42;
    return record;
}

inline SessionAnalysis analysisWithRun()
{
    SessionAnalysis analysis;
    InsightRun run;
    run.id = numbered(900);
    run.questionID = numbered(901);
    run.question = u"Why us?"_qs;
    analysis.runs = {run};
    analysis.performance_report.total = 1;
    return analysis;
}

// A finished session's journal on disk with one event.
inline QString writeJournal(const QUuid &owner, const CloudInterview &record)
{
    SessionJournal::Environment quiet {std::make_shared<ManualClock>(), [](int) { return true; }};
    QString directory;
    {
        SessionJournal journal(owner, record, std::nullopt, quiet);
        journal.append(1, u"transcript"_qs, u"Interviewer"_qs, u"Hello"_qs, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, newUuid());
        QCoro::waitFor(journal.finish(record));
        directory = journal.directory();
    }
    return directory;
}

inline bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace brivane::test
