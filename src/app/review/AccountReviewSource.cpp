/*
 * Adapts a CloudAccount to ReviewSource, re-emitting its replica and review-status signals and
 * forwarding reads and operations. With no account, reviews are none, the status is empty and the
 * operations do nothing; since m_account is a QPointer, the same holds once the account is
 * destroyed.
 */
#include "app/review/AccountReviewSource.h"

#include "app/account/CloudAccount.h"

namespace brivane {

AccountReviewSource::AccountReviewSource(CloudAccount *account, QObject *parent)
    : ReviewSource(parent)
    , m_account(account)
{
    if (!m_account)
        return;
    connect(m_account, &CloudAccount::replicaChanged, this, &ReviewSource::reviewsChanged);
    connect(m_account, &CloudAccount::reviewStatusChanged, this, &ReviewSource::reviewStatusChanged);
}

std::optional<QList<ReviewState>> AccountReviewSource::reviews() const
{
    return m_account ? m_account->replica().reviews : std::nullopt;
}

QString AccountReviewSource::reviewStatus() const
{
    return m_account ? m_account->reviewStatus() : QString();
}

QCoro::Task<void> AccountReviewSource::loadReview(QUuid id, CancelToken cancel)
{
    // The account's task is started only while the account still exists.
    QPointer<CloudAccount> account = m_account;
    if (!account)
        co_return;
    auto task = account->loadReview(id, std::move(cancel));
    co_await std::move(task);
}

void AccountReviewSource::markReviewRead(const QUuid &id)
{
    if (m_account)
        m_account->markReviewRead(id);
}

QCoro::Task<void> AccountReviewSource::retryReview(QUuid id)
{
    QPointer<CloudAccount> account = m_account;
    if (!account)
        co_return;
    auto task = account->retryReview(id);
    co_await std::move(task);
}

} // namespace brivane
