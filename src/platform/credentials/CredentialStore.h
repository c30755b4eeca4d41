#pragma once

#include <QByteArray>
#include <QString>

namespace brivane {

// The system's store of secrets: one item per (service, account) pair. Every call is
// synchronous and reports the store's own error code on failure, so callers can put it
// into the text they show.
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
    [[nodiscard]] virtual Lookup read(const QString &service, const QString &account) = 0;
    // Replaces the value of an existing item; `missing` when there is none.
    [[nodiscard]] virtual Result update(const QString &service, const QString &account, const QByteArray &data) = 0;
    // Creates the item.
    [[nodiscard]] virtual Result add(const QString &service, const QString &account, const QByteArray &data) = 0;
    // Deletes the item; `missing` (or `ok`, as the store reports it) when there was none.
    [[nodiscard]] virtual Result remove(const QString &service, const QString &account) = 0;
};

} // namespace brivane
