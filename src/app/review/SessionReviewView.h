#pragma once

#include "core/async/CancelToken.h"
#include "core/journal/ReviewState.h"
#include "core/journal/SessionReview.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace brivane {

class ReviewSource;

// The read-only report page of one finished conversation: review status, request
// statistics, the three fixed sections of findings and the coverage. While shown it keeps
// the review fresh, marks a finished report read and offers to retry a stopped review.
class SessionReviewView : public QWidget
{
    Q_OBJECT

public:
    // `stored` is the review kept inside the conversation's record.
    SessionReviewView(
        const QUuid &id, const std::optional<SessionReview> &stored, ReviewSource *source, QWidget *parent = nullptr);
    // Cancels the running load.
    ~SessionReviewView() override;

    // Every text row shown, top to bottom (group titles included), for checks.
    [[nodiscard]] QStringList shownTexts() const;
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }
    // The retry confirmation while it is shown.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void rebuild();
    void startLoad();
    void confirmRetry();

    QUuid m_id;
    std::optional<SessionReview> m_stored;
    QPointer<ReviewSource> m_source;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_retry = nullptr;
    QPointer<QMessageBox> m_confirmation;
    bool m_appeared = false;
    QString m_loadKey;
    // The running load's; a new key or the view's end cancels it.
    CancelToken m_loadCancel;
    QString m_lastState;
    // What the body shows now.
    std::optional<ReviewState> m_shownState;
    QString m_shownStatus;
    bool m_built = false;
};

} // namespace brivane
