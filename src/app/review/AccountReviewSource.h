#pragma once

#include "app/review/ReviewSource.h"

#include <QPointer>

namespace brivane {

class CloudAccount;

// The signed-in account's reviews: its replica's states, its review status text and its
// review operations.
class AccountReviewSource final : public ReviewSource
{
    Q_OBJECT

public:
    explicit AccountReviewSource(CloudAccount *account, QObject *parent = nullptr);

    std::optional<QList<ReviewState>> reviews() const override;
    QString reviewStatus() const override;
    QCoro::Task<void> loadReview(QUuid id, CancelToken cancel) override;
    void markReviewRead(const QUuid &id) override;
    QCoro::Task<void> retryReview(QUuid id) override;

private:
    QPointer<CloudAccount> m_account;
};

} // namespace brivane
