#pragma once

#include "app/account/AccountStorage.h"

#include <QFuture>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>

namespace brivane {

class SerialWorkQueue;

// Serialises and writes replicas on a worker thread of its own, so a large history never
// stalls the GUI thread. Writes run one at a time in the order they were asked for; a
// state that still waits when a newer one of the same owner arrives is replaced by it
// (the latest state wins), and both requests end with the outcome of that one write.
// Every write is atomic (the storage's own guarantee).
class ReplicaWriter
{
public:
    using Outcome = std::expected<void, AppError>;

    explicit ReplicaWriter(std::shared_ptr<AccountStorage> storage);
    // Writes what still waits, then stops the worker.
    ~ReplicaWriter();

    ReplicaWriter(const ReplicaWriter &) = delete;
    ReplicaWriter &operator=(const ReplicaWriter &) = delete;

    // Queues the owner's replica (absent owner: the guest). The future ends when the write
    // that covers this state has ended, whatever happens to this object meanwhile.
    [[nodiscard]] QFuture<Outcome> write(AccountReplica replica, std::optional<QUuid> owner);

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    // Declared last so it is drained and stopped before the rest goes.
    std::unique_ptr<SerialWorkQueue> m_queue;
};

} // namespace brivane
