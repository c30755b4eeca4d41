#pragma once

#include "app/account/CloudCredential.h"
#include "core/async/CancelToken.h"
#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/network/CloudError.h"
#include "core/network/NetworkError.h"
#include "core/preparation/PreparationAction.h"
#include "core/preparation/PreparationError.h"
#include "core/preparation/PreparationState.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace brivane {

class CloudAccount;

// The one client of the service's preparation workflow and the holder of its latest state.
// It runs one load or action sequence at a time (a further one while busy is refused, not
// queued), follows an action that saved a target with a state request, lets the service
// analyse materials for as long as it reports more to do, and turns every failure into
// `message`.
//
// Each sequence copies the epoch at its start as its ticket. A reply is applied only while
// the ticket is still the epoch and the account's user is still the store's owner, so a
// reply for an earlier account, or for work the owner view abandoned, changes nothing.
// Starting a sequence does not renew the epoch: an owner change does (reset), and so does
// abandonWork().
//
// GUI thread only. Each published property has one change signal, emitted on every write.
class PreparationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<PreparationState> state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    // Where the requests go and how long a whole exchange may take.
    struct Session {
        QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
        std::chrono::milliseconds resourceTimeout {std::chrono::seconds(130)};
        std::function<QUuid()> makeId = &newUuid;
    };

    // The sign-in is missing or expired (CloudError::sessionExpired), the service refused
    // (PreparationError), the transport failed or the request was cancelled in flight,
    // a body could not be encoded or a state reply did not decode (JsonError).
    using Failure = AnyError<CloudError, PreparationError, NetworkError, JsonError, Cancelled>;

    explicit PreparationStore(QObject *parent = nullptr);
    explicit PreparationStore(Session session, QObject *parent = nullptr);
    ~PreparationStore() override;

    // Published state.
    [[nodiscard]] const std::optional<PreparationState> &state() const { return m_state; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const QString &message() const { return m_message; }

    // Plain state.
    [[nodiscard]] const std::optional<QUuid> &owner() const { return m_owner; }
    [[nodiscard]] QUuid epoch() const { return m_epoch; }

    // Follows the account's user: when it differs from the owner, takes it as the owner and
    // drops everything of the previous one (a new epoch, no state, no message, not busy).
    void reset(const CloudAccount &account);

    // Fetches the state of the account's current target; with `analyze` it then lets the
    // service work through unanalysed materials.
    QCoro::Task<void> load(CloudAccount *account, bool analyze, CancelToken cancel = {});
    // Sends one action. Gives the id of a material the reply names as created (a sync is
    // then requested so it reaches the library), otherwise nothing.
    QCoro::Task<std::optional<QString>> action(
        PreparationAction body, CloudAccount *account, bool analyze, CancelToken cancel = {});

    // Abandons the work in flight: a fresh epoch, then not busy. Replies of earlier
    // sequences are dropped and none of them touches state, message or busy again.
    void abandonWork();

Q_SIGNALS:
    void stateChanged();
    void busyChanged();
    void messageChanged();

private:
    // Reply bytes (wrapped: see core/async/AwaitNamed.h).
    struct Reply {
        QByteArray bytes;
    };

    [[nodiscard]] static QCoro::Task<std::expected<Reply, Failure>> call(Session session,
        std::optional<CloudCredential> credential, std::optional<PreparationAction> body, std::optional<QString> target,
        CancelToken cancel);
    [[nodiscard]] QCoro::Task<std::expected<void, Failure>> analyzeRemaining(
        QPointer<CloudAccount> account, QUuid ticket, CancelToken cancel);

    [[nodiscard]] bool isCurrent(const QUuid &ticket) const { return m_epoch == ticket; }
    [[nodiscard]] bool ownerMatches(const QPointer<CloudAccount> &account) const;
    [[nodiscard]] static std::optional<CloudCredential> credentialOf(const QPointer<CloudAccount> &account);
    // Shows a failure of the sequence holding `ticket`, if that sequence is still current.
    void report(const QUuid &ticket, const Failure &failure);
    // Ends the sequence holding `ticket`, if it is still current.
    void finish(const QUuid &ticket);

    void setState(std::optional<PreparationState> state);
    void setBusy(bool busy);
    void setMessage(QString message);

    Session m_session;
    std::optional<PreparationState> m_state;
    bool m_busy = false;
    QString m_message;
    std::optional<QUuid> m_owner;
    QUuid m_epoch;
};

} // namespace brivane
