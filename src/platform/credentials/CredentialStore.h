#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace brivane {

// The system's store of secrets: one item per (service, account) pair. Every call is
// asynchronous: the store answers over inter-process calls, and waiting for them must
// never run a nested event loop on the GUI thread. Failures carry the store's own error
// code, so callers can put it into the text they show.
class CredentialStore
{
public:
    enum class Outcome { ok, missing, failed };

    struct Lookup {
        Outcome outcome = Outcome::failed;
        QByteArray data; // with `ok`; may be empty when the store returned nothing
        int code = 0; // with `failed`
    };

    struct Result {
        Outcome outcome = Outcome::failed;
        int code = 0; // with `failed`
    };

    virtual ~CredentialStore() = default;

    // `missing` when no item exists.
    [[nodiscard]] virtual QCoro::Task<Lookup> read(QString service, QString account) = 0;
    // Replaces the value of an existing item; `missing` when there is none.
    [[nodiscard]] virtual QCoro::Task<Result> update(QString service, QString account, QByteArray data) = 0;
    // Creates the item.
    [[nodiscard]] virtual QCoro::Task<Result> add(QString service, QString account, QByteArray data) = 0;
    // Deletes the item; `missing` (or `ok`, as the store reports it) when there was none.
    [[nodiscard]] virtual QCoro::Task<Result> remove(QString service, QString account) = 0;
};

} // namespace brivane
