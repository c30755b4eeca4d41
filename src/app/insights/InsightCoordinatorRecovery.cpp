/*
 * Turns runs that the journal recovers for the account's current user into interview entries. An
 * existing entry that is not yet uploaded takes the recovered analysis; a missing one is created
 * as "Recovered conversation". Each item is settled in the journal once the account persists.
 */
#include "app/insights/InsightCoordinator.h"

#include "app/account/CloudAccount.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/ContextTokens.h"
#include "core/sync/CloudInterview.h"

namespace brivane {

QCoro::Task<void> InsightCoordinator::recoverHistory(QPointer<CloudAccount> account)
{
    QPointer<InsightCoordinator> self(this);
    // Nothing is recovered without a signed-in user.
    if (!account || !account->user())
        co_return;
    const QUuid owner = account->user()->id;
    auto recovering = m_journal->recover(owner);
    auto found = co_await std::move(recovering);
    if (!self)
        co_return;
    const QList<InsightJournal::Recovered> recovered = found ? *found : QList<InsightJournal::Recovered> {};
    for (const InsightJournal::Recovered &item : recovered) {
        // Stops as soon as the account loses its user or switches to another one partway through.
        if (!account || !account->user() || account->user()->id != owner)
            co_return;
        // An entry the account already holds keeps its content: only a local one takes the
        // recovered analysis, an uploaded one is left as it is.
        const auto &interviews = account->replica().interviews;
        const auto existing = std::find_if(interviews.cbegin(), interviews.cend(),
            [&](const SyncedInterview &entry) { return entry.record.id == item.conversation; });
        if (existing != interviews.cend()) {
            if (!existing->uploaded) {
                CloudInterview record = existing->record;
                record.analysis = item.analysis;
                account->saveInterview(record);
            }
        } else {
            CloudInterview record;
            record.id = item.conversation;
            record.title = QStringLiteral("Recovered conversation");
            // Uses the date part (the first ten characters) of the current ISO UTC timestamp.
            record.interviewed_on = m_wallClock->now().toUTC().toString(Qt::ISODate).left(10);
            // The import hash is the digest of "mac-session:" followed by the lowercase
            // conversation id.
            record.import_hash
                = ContextTokens::digest(QString(QStringLiteral("mac-session:") + uuidLower(item.conversation)));
            record.analysis = item.analysis;
            record.last_event_seconds = 0;
            account->saveInterview(record);
        }
        // An item is settled only after the account reports a successful save; otherwise it stays
        // unsettled.
        if (account->persist())
            m_journal->settle(item, owner);
    }
}

} // namespace brivane
