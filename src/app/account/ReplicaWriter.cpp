/*
 * Coalesces replica writes per owner and runs them one at a time on a serial queue. write() parks
 * the newest replica and its promise in the shared map under the owner's key, and submits a job
 * only when that key had no entry yet. The job later takes the entry out under the lock, saves it
 * outside the lock, and settles every promise gathered meanwhile with that one outcome. Jobs hold
 * the Shared state by shared_ptr, so they can still run after the writer itself is gone.
 */
#include "app/account/ReplicaWriter.h"

#include "core/foundation/SerialWorkQueue.h"
#include "core/foundation/Uuid.h"

#include <QList>
#include <QPromise>

#include <map>
#include <mutex>

namespace brivane {

struct ReplicaWriter::Shared {
    struct Waiting {
        AccountReplica replica;
        QList<std::shared_ptr<QPromise<Outcome>>> promises;
    };

    explicit Shared(std::shared_ptr<AccountStorage> storage)
        : storage(std::move(storage))
    { }

    // Takes the owner's waiting state (if another job has not) and writes it.
    void writeWaiting(const QString &key, const std::optional<QUuid> &owner)
    {
        // The entry is removed under the lock. A write() that arrives during the save therefore
        // starts a new entry and a new job, and does not join a state that is already being
        // written.
        Waiting taken;
        {
            std::lock_guard lock(mutex);
            const auto it = waiting.find(key);
            if (it == waiting.end())
                return;
            taken = std::move(it->second);
            waiting.erase(it);
        }
        // The save runs outside the lock, so write() callers on other threads are not held up by
        // the disk.
        const Outcome outcome = storage->saveReplica(taken.replica, owner);
        for (const auto &promise : std::as_const(taken.promises)) {
            promise->addResult(outcome);
            promise->finish();
        }
    }

    const std::shared_ptr<AccountStorage> storage;
    std::mutex mutex;
    std::map<QString, Waiting> waiting; // by owner folder name
};

ReplicaWriter::ReplicaWriter(std::shared_ptr<AccountStorage> storage)
    : m_shared(std::make_shared<Shared>(std::move(storage)))
    , m_queue(std::make_unique<SerialWorkQueue>(QStringLiteral("brivane-replica-writer")))
{ }

ReplicaWriter::~ReplicaWriter() = default;

QFuture<ReplicaWriter::Outcome> ReplicaWriter::write(AccountReplica replica, std::optional<QUuid> owner)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    // The key of the waiting map is the owner's UUID text from uuidLower, or "guest" when there is
    // no owner.
    const QString key = owner ? uuidLower(*owner) : QStringLiteral("guest");
    bool queued = false;
    {
        std::lock_guard lock(m_shared->mutex);
        const auto it = m_shared->waiting.find(key);
        // A waiting entry is overwritten: the newer replica replaces the older one and this
        // promise joins the list, so both callers get the outcome of the single save.
        if (it != m_shared->waiting.end()) {
            it->second.replica = std::move(replica);
            it->second.promises.append(std::move(promise));
            queued = true;
        } else {
            m_shared->waiting.emplace(key, Shared::Waiting {std::move(replica), {std::move(promise)}});
        }
    }
    // A job already queued for this owner writes the newer state when its turn comes.
    if (!queued)
        m_queue->submit([shared = m_shared, key, owner] { shared->writeWaiting(key, owner); });
    return future;
}

} // namespace brivane
