#pragma once

#include "platform/credentials/CredentialStore.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <chrono>
#include <optional>

namespace brivane {

// An in-memory credential store for tests. Each operation can be scripted to fail with a
// code; every call is recorded as "read", "update", "add" or "remove".
class FakeCredentialStore final : public CredentialStore
{
public:
    [[nodiscard]] QCoro::Task<Lookup> read(QString service, QString account) override;
    [[nodiscard]] QCoro::Task<Result> update(QString service, QString account, QByteArray data) override;
    [[nodiscard]] QCoro::Task<Result> add(QString service, QString account, QByteArray data) override;
    [[nodiscard]] QCoro::Task<Result> remove(QString service, QString account) override;

    [[nodiscard]] std::optional<QByteArray> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, const QByteArray &data);

    // Scripted failures: the operation fails with the code until cleared.
    std::optional<int> failRead;
    std::optional<int> failUpdate;
    std::optional<int> failAdd;
    std::optional<int> failRemove;

    // Like a store reached over D-Bus: each operation takes effect when it is called and
    // its answer arrives this much later, on the caller's event loop. Zero answers at once.
    std::chrono::milliseconds answerDelay {0};

    QStringList calls;

private:
    // Resumes after answerDelay (at once when it is zero).
    QCoro::Task<void> answerLater() const;

    QHash<QPair<QString, QString>, QByteArray> m_items;
};

} // namespace brivane
