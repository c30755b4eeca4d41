#include "platform/credentials/FakeCredentialStore.h"

namespace brivane {

CredentialStore::Lookup FakeCredentialStore::read(const QString &service, const QString &account)
{
    calls.append(QStringLiteral("read"));
    if (failRead)
        return {Outcome::failed, {}, *failRead};
    const auto it = m_items.constFind({service, account});
    if (it == m_items.cend())
        return {Outcome::missing, {}, 0};
    return {Outcome::ok, *it, 0};
}

CredentialStore::Result FakeCredentialStore::update(
    const QString &service, const QString &account, const QByteArray &data)
{
    calls.append(QStringLiteral("update"));
    if (failUpdate)
        return {Outcome::failed, *failUpdate};
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        return {Outcome::missing, 0};
    *it = data;
    return {Outcome::ok, 0};
}

CredentialStore::Result FakeCredentialStore::add(const QString &service, const QString &account, const QByteArray &data)
{
    calls.append(QStringLiteral("add"));
    if (failAdd)
        return {Outcome::failed, *failAdd};
    m_items.insert({service, account}, data);
    return {Outcome::ok, 0};
}

CredentialStore::Result FakeCredentialStore::remove(const QString &service, const QString &account)
{
    calls.append(QStringLiteral("remove"));
    if (failRemove)
        return {Outcome::failed, *failRemove};
    return {m_items.remove({service, account}) > 0 ? Outcome::ok : Outcome::missing, 0};
}

std::optional<QByteArray> FakeCredentialStore::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.cend())
        return std::nullopt;
    return *it;
}

void FakeCredentialStore::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    m_items.insert({service, account}, data);
}

} // namespace brivane
