#pragma once

#include "core/async/CancelToken.h"
#include "core/journal/ReviewState.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace brivane {

// The review side of the account as the review views use it.
class ReviewSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual std::optional<QList<ReviewState>> reviews() const = 0;
    [[nodiscard]] virtual QString reviewStatus() const = 0;
    // A cancelled load stores nothing and reports nothing.
    virtual QCoro::Task<void> loadReview(QUuid id, CancelToken cancel) = 0;
    virtual void markReviewRead(const QUuid &id) = 0;
    virtual QCoro::Task<void> retryReview(QUuid id) = 0;

Q_SIGNALS:
    void reviewsChanged();
    void reviewStatusChanged();
};

} // namespace brivane
