/*
 * Serves the credential store interface from an in-memory hash keyed by the (service, account)
 * pair. Each operation records its name, applies its effect or its scripted failure at once, and
 * only then waits out answerDelay before returning. A caller that abandons the task therefore
 * still finds the change in the store.
 */
#include "platform/credentials/FakeCredentialStore.h"

#include "core/async/OneShot.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace brivane {

QCoro::Task<void> FakeCredentialStore::answerLater() const
{
    // A negative delay also answers at once.
    if (answerDelay.count() <= 0)
        co_return;
    // The timer's context object lives in this coroutine frame, so if the frame is destroyed
    // before the timer fires, the timeout is dropped with it.
    const auto anchor = std::make_unique<QObject>();
    OneShot<bool> answered;
    QTimer::singleShot(answerDelay, anchor.get(), [answered] { answered.set(true); });
    (void)co_await answered;
}

QCoro::Task<CredentialStore::Lookup> FakeCredentialStore::read(QString service, QString account)
{
    calls.append(QStringLiteral("read"));
    // An engaged failRead fails even when its code is 0.
    Lookup lookup {Outcome::failed, {}, failRead.value_or(0)};
    if (!failRead) {
        const auto it = m_items.constFind({service, account});
        lookup = it == m_items.cend() ? Lookup {Outcome::missing, {}, 0} : Lookup {Outcome::ok, *it, 0};
    }
    auto answer = answerLater();
    co_await std::move(answer);
    co_return lookup;
}

QCoro::Task<CredentialStore::Result> FakeCredentialStore::update(QString service, QString account, QByteArray data)
{
    calls.append(QStringLiteral("update"));
    Result result {Outcome::failed, failUpdate.value_or(0)};
    if (!failUpdate) {
        const auto it = m_items.find({service, account});
        if (it == m_items.end()) {
            // A missing item is not created, because update only replaces.
            result = {Outcome::missing, 0};
        } else {
            *it = data;
            result = {Outcome::ok, 0};
        }
    }
    auto answer = answerLater();
    co_await std::move(answer);
    co_return result;
}

QCoro::Task<CredentialStore::Result> FakeCredentialStore::add(QString service, QString account, QByteArray data)
{
    calls.append(QStringLiteral("add"));
    Result result {Outcome::failed, failAdd.value_or(0)};
    if (!failAdd) {
        // An existing item is overwritten.
        m_items.insert({service, account}, data);
        result = {Outcome::ok, 0};
    }
    auto answer = answerLater();
    co_await std::move(answer);
    co_return result;
}

QCoro::Task<CredentialStore::Result> FakeCredentialStore::remove(QString service, QString account)
{
    calls.append(QStringLiteral("remove"));
    Result result {Outcome::failed, failRemove.value_or(0)};
    if (!failRemove)
        result = {m_items.remove({service, account}) > 0 ? Outcome::ok : Outcome::missing, 0};
    auto answer = answerLater();
    co_await std::move(answer);
    co_return result;
}

std::optional<QByteArray> FakeCredentialStore::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.cend())
        return std::nullopt;
    return *it;
}

// This bypasses both the call log and the scripted failures, for setting up a test.
void FakeCredentialStore::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    m_items.insert({service, account}, data);
}

} // namespace brivane
