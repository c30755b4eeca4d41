#pragma once

#include "app/account/AccountStorage.h"
#include "app/account/CloudAPI.h"
#include "app/account/CloudCredential.h"
#include "app/account/CloudService.h"
#include "app/account/ModelPreferencesAPI.h"
#include "app/account/ReplicaWriter.h"
#include "app/journal/SessionJournal.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/async/WallClock.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Uuid.h"
#include "core/journal/ReviewState.h"
#include "core/model/KnowledgeItem.h"
#include "core/modelservice/ModelPreferences.h"
#include "core/sync/AccountReplica.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// Everything the account reaches besides its backend client and storage; tests put
// loopback addresses, a manual clock and a short timer here.
struct CloudAccountEnvironment {
    std::shared_ptr<WallClock> wallClock = WallClock::system();
    // Paces the sync timer.
    std::shared_ptr<SteadyClock> timerClock = SteadyClock::continuous();
    SteadyClock::Duration syncInterval = std::chrono::seconds(20);
    // Each library edit talks to the backend through a client of its own.
    CloudAPI::Config libraryBackend;
    ModelPreferencesAPI::Config modelSettings;
    QString reviewServiceUrl = BuildConfig::serviceBaseUrl();
    std::function<QUuid()> makeId = &newUuid;
};

// The one account of the application: who is signed in, the replica of everything synced
// for the current owner (the signed-in user, or the signed-out guest), the mirror of the
// stored credential, the sync timer and the one-line texts the views show. Every other
// part reads its published state, canAccessWorkspace() and sharedCredential(), and
// changes account data only through its editing entry points.
//
// GUI thread only. Each published property has one change signal, emitted on every write,
// equal values included. Work that awaits the backend takes the account's epoch and user
// before it waits and drops its result when either changed meanwhile.
class CloudAccount : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<CloudUser> user READ user NOTIFY userChanged)
    Q_PROPERTY(AccountReplica replica READ replica NOTIFY replicaChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(bool authenticating READ authenticating NOTIFY authenticatingChanged)
    Q_PROPERTY(bool requiresLogin READ requiresLogin NOTIFY requiresLoginChanged)
    Q_PROPERTY(bool restoringSession READ restoringSession NOTIFY restoringSessionChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSync READ lastSync NOTIFY lastSyncChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString reviewStatus READ reviewStatus NOTIFY reviewStatusChanged)

public:
    using Environment = CloudAccountEnvironment;

    static constexpr auto localWorkspaceStatus = u"Local workspace · sign in to sync";
    // A credential expiring sooner than this is refreshed before a sync pass.
    static constexpr double refreshMarginSeconds = 90;

    CloudAccount(QList<KnowledgeItem> guest, bool enabled, std::shared_ptr<CloudService> api = defaultApi(),
        std::shared_ptr<AccountStorage> storage = defaultStorage(), Environment environment = {},
        QObject *parent = nullptr);
    ~CloudAccount() override;

    CloudAccount(const CloudAccount &) = delete;
    CloudAccount &operator=(const CloudAccount &) = delete;

    [[nodiscard]] static std::shared_ptr<CloudService> defaultApi();
    [[nodiscard]] static std::shared_ptr<AccountStorage> defaultStorage();

    // Published state.
    [[nodiscard]] const std::optional<CloudUser> &user() const { return m_user; }
    [[nodiscard]] const AccountReplica &replica() const { return m_replica; }
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] bool syncing() const { return m_syncing; }
    [[nodiscard]] bool authenticating() const { return m_authenticating; }
    [[nodiscard]] bool requiresLogin() const { return m_requiresLogin; }
    [[nodiscard]] bool restoringSession() const { return m_restoringSession; }
    [[nodiscard]] const std::optional<QDateTime> &lastSync() const { return m_lastSync; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QString &reviewStatus() const { return m_reviewStatus; }

    // Plain state.
    [[nodiscard]] const std::optional<QUuid> &activeReviewSession() const { return m_activeReviewSession; }
    // The session being recorded; its journal is never taken as pending.
    void setActiveReviewSession(const std::optional<QUuid> &session) { m_activeReviewSession = session; }
    [[nodiscard]] qint64 modelSaveGeneration() const { return m_modelSaveGeneration; }
    [[nodiscard]] qint64 librarySaveGeneration() const { return m_librarySaveGeneration; }
    [[nodiscard]] const QList<KnowledgeItem> &guestKnowledge() const { return m_guestKnowledge; }
    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] bool storageOK() const { return m_storageOK; }
    [[nodiscard]] QUuid epoch() const { return m_epoch; }
    [[nodiscard]] const std::optional<CloudCredential> &credential() const { return m_credential; }
    // The stored credential and replica are still being read (see start()).
    [[nodiscard]] bool loading() const { return m_loading; }

    // The user dismissed the message.
    void clearMessage() { setMessage(QString()); }

    // Receives the knowledge list the application is to show after an account change.
    void setOnKnowledge(std::function<void(const QList<KnowledgeItem> &)> onKnowledge);
    // Asked before sign-in and sign-out; false forbids switching accounts.
    void setCanSwitch(std::function<bool()> canSwitch);

    // A user is signed in whose session is neither rejected nor still being restored.
    [[nodiscard]] bool canAccessWorkspace() const;
    // The credential every service client sends, while it is usable and unexpired.
    [[nodiscard]] std::optional<CloudCredential> sharedCredential() const;
    // Ready or local reports not yet read, of conversations still in the history.
    [[nodiscard]] qint64 unreadReviews() const;

    // Reads the stored credential and replica, hands the journals of finished sessions to
    // the history and starts the sync timer. Runs once; the credential is awaited, so the
    // account may still be loading when this returns.
    void start();
    // Starts one sync pass unless one runs, the account is loading, signing in or out,
    // nobody is signed in, a new sign-in is needed, the start-up load failed or cloud
    // features are off.
    void requestSync();
    // Failures are reported in message().
    QCoro::Task<void> signIn(QString email, QString password);
    QCoro::Task<void> signOut();
    // Hands the replica to the writer's worker when it differs from what was last written
    // for the owner, and returns at once. False when the storage is unusable or the last
    // write failed (its text is in message()); the next call writes again.
    bool persist();
    // persist(), then resumes once the replica is on disk: true when it is (or nothing
    // needed writing), false when the write failed.
    QCoro::Task<bool> persisted();

    // Editing entry points.
    void editKnowledge(const QList<KnowledgeItem> &items);
    void saveInterview(const CloudInterview &record);
    void deleteInterview(const QUuid &id);
    void restoreKnowledge(const QUuid &id);
    void importGuestKnowledge();
    void importGuestHistory();
    void saveLocalReview(const ReviewState &state);
    void markReviewRead(const QUuid &id);
    // `cancel` stops the request; a cancelled load stores nothing and sets no status.
    QCoro::Task<void> loadReview(QUuid id, CancelToken cancel = CancelToken());
    QCoro::Task<void> retryReview(QUuid id);
    // Stores the preferences with the service and keeps what the service stored.
    [[nodiscard]] QCoro::Task<CloudResult<void>> saveModels(ModelPreferences preferences);
    [[nodiscard]] QCoro::Task<CloudResult<void>> editLibrary(
        QString type, QUuid id, QString title, std::optional<QUuid> parent, std::optional<QString> version);
    [[nodiscard]] QCoro::Task<CloudResult<void>> reorderLibrary(
        QString type, std::optional<QUuid> parent, QList<QUuid> ids, QList<QUuid> expected);

Q_SIGNALS:
    void userChanged();
    void replicaChanged();
    void statusChanged();
    void syncingChanged();
    void authenticatingChanged();
    void requiresLoginChanged();
    void restoringSessionChanged();
    // The start-up read ended, whether it succeeded or not.
    void loaded();
    void lastSyncChanged();
    void messageChanged();
    void reviewStatusChanged();

private:
    struct Pass;
    enum class Step { goOn, ended };
    enum class Upload { sent, tooLarge, ended };

    void setUser(const std::optional<CloudUser> &user);
    void setReplica(const AccountReplica &replica);
    void setStatus(const QString &status);
    void setSyncing(bool syncing);
    void setAuthenticating(bool authenticating);
    void setRequiresLogin(bool requiresLogin);
    void setRestoringSession(bool restoringSession);
    void setLastSync(const std::optional<QDateTime> &lastSync);
    void setMessage(const QString &message);
    void setReviewStatus(const QString &reviewStatus);
    // Changes the replica in place and announces it.
    template <class Change> void changeReplica(Change &&change)
    {
        change(m_replica);
        Q_EMIT replicaChanged();
    }

    [[nodiscard]] double nowSeconds() const;
    [[nodiscard]] std::optional<QUuid> userId() const;
    void handKnowledge(const QList<KnowledgeItem> &items) const;
    [[nodiscard]] bool maySwitch() const;
    [[nodiscard]] QCoro::Task<CloudResult<ReplyBody>> revoke(QString accessToken);
    // Adds a finished session's journal record to the history, or lets it replace an entry
    // that journalMayReplace() allows.
    void takeJournalRecord(const CloudInterview &record);
    [[nodiscard]] static bool journalMayReplace(const SyncedInterview &entry);
    void removeReviews(const QSet<QUuid> &sessions);
    // The write that covers the current replica, queued when needed; none when the replica
    // is unchanged since it was read from disk.
    [[nodiscard]] std::optional<QFuture<ReplicaWriter::Outcome>> queueWrite();
    void writeEnded(qint64 ticket, const ReplicaWriter::Outcome &outcome);
    void forgetWrites();

    static QCoro::Task<void> load(QPointer<CloudAccount> self);
    void takeStored(const std::expected<std::optional<CloudCredential>, AppError> &stored);
    // requestSync() without the guard for a switch under way; sign-in ends with it.
    void beginSync();
    static QCoro::Task<void> runTimer(QPointer<CloudAccount> self, CancelToken cancel,
        std::shared_ptr<SteadyClock> clock, SteadyClock::Duration interval);
    static QCoro::Task<void> runJournalPass(QPointer<CloudAccount> self, QUuid user, QUuid epoch);
    static QCoro::Task<void> runSync(
        QPointer<CloudAccount> self, CancelToken cancel, std::shared_ptr<SteadyClock> clock);
    // Why a change request's reply may not be stored: the account is gone, the request
    // failed, or the account switched meanwhile.
    template <class T>
    [[nodiscard]] static std::optional<CloudFailure> refusal(
        const QPointer<CloudAccount> &self, const CloudResult<T> &reply, QUuid epoch, QUuid user);
    [[nodiscard]] QCoro::Task<CloudResult<void>> storeLibrary(
        QCoro::Task<CloudResult<LibraryStructure>> call, QUuid epoch, QUuid user, std::shared_ptr<CloudAPI> client);

    // The sync pass and its steps. A step returns `ended` once the pass is over.
    QCoro::Task<void> sync(CancelToken cancel);
    QCoro::Task<Step> syncKnowledge(Pass &pass);
    QCoro::Task<Step> syncHistory(Pass &pass);
    QCoro::Task<Step> syncReviews(Pass &pass);
    // Sends a conversation until the entry still holds what was sent, then marks it uploaded.
    QCoro::Task<Upload> uploadInterview(Pass &pass, CloudInterview record);
    [[nodiscard]] bool switched(const Pass &pass) const;
    void endQuietly();
    void endWithFailure(const Pass &pass, bool sessionExpired, const QString &description);
    void endWithFailure(const Pass &pass, const CloudFailure &failure);
    // After a wait: whether the pass goes on. Ends it quietly when the account switched
    // meanwhile, with the failure when the request failed; a destroyed account is left alone.
    [[nodiscard]] static bool goesOn(const Pass &pass);
    template <class T> [[nodiscard]] static bool goesOn(const Pass &pass, const CloudResult<T> &result);
    void endAfterWriteFailure();
    // Awaits the replica on disk; false when the pass is over (a failed write ends it
    // with the pending status).
    [[nodiscard]] QCoro::Task<bool> written(const Pass &pass);
    void complete(const Pass &pass);

    std::optional<CloudUser> m_user;
    AccountReplica m_replica;
    QString m_status = QString::fromUtf16(localWorkspaceStatus);
    bool m_syncing = false;
    bool m_authenticating = false;
    bool m_requiresLogin = false;
    bool m_restoringSession = false;
    std::optional<QDateTime> m_lastSync;
    QString m_message;
    QString m_reviewStatus;
    std::optional<QUuid> m_activeReviewSession;
    qint64 m_modelSaveGeneration = 0;
    qint64 m_librarySaveGeneration = 0;
    std::function<void(const QList<KnowledgeItem> &)> m_onKnowledge;
    std::function<bool()> m_canSwitch = [] { return true; };
    QList<KnowledgeItem> m_guestKnowledge;
    std::shared_ptr<CloudService> m_api;
    std::shared_ptr<AccountStorage> m_storage;
    bool m_enabled;
    Environment m_env;
    std::optional<CloudCredential> m_credential;
    // Cancelled when the account goes: stops the timer, the sync pass and its requests.
    CancelToken m_lifetime;
    QUuid m_epoch;
    bool m_storageOK = true;
    bool m_started = false;
    // The stored credential is being read at start-up.
    bool m_loading = false;
    // The replica last read from or handed to the writer, and its owner.
    std::optional<AccountReplica> m_lastPersisted;
    std::optional<QUuid> m_lastPersistedOwner;
    std::optional<QFuture<ReplicaWriter::Outcome>> m_lastWrite;
    qint64 m_writeTicket = 0;
    qint64 m_lastEndedTicket = 0;
    bool m_writeFailed = false;
    // Declared last: destroyed first, it writes what still waits.
    std::unique_ptr<ReplicaWriter> m_writer;
};

} // namespace brivane
