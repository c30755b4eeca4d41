#pragma once

#include "app/history/HistoryDetailView.h"
#include "app/history/HistoryServices.h"
#include "core/sync/CloudInterview.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class HistoryCard;
class WorkspaceEmpty;

// The History page: the account's finished conversations, newest first, with a title
// search, each one's review and sync state, "Sync now", deletion after a confirmation and
// the detail sheet of one conversation. A pure view of the account's replica.
class HistoryView final : public QWidget
{
    Q_OBJECT

public:
    HistoryView(CloudAccount *account, HistoryServices services, QWidget *parent = nullptr);
    ~HistoryView() override;

    [[nodiscard]] QString query() const;
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    // Absent while nobody is signed in.
    [[nodiscard]] QPushButton *syncButton() const;
    // Shown when the visible list is empty.
    [[nodiscard]] WorkspaceEmpty *emptyState() const { return m_empty; }
    [[nodiscard]] QList<HistoryCard *> cards() const { return m_cards; }
    // The delete alert and the detail sheet while they are open.
    [[nodiscard]] QMessageBox *deleteAlert() const { return m_alert; }
    [[nodiscard]] HistoryDetailView *detail() const { return m_detail; }
    [[nodiscard]] const std::optional<CloudInterview> &pendingDeletion() const { return m_pendingDeletion; }

private:
    void refresh();
    void rebuildList();
    void userMaybeChanged();
    void open(const CloudInterview &record);
    void askDelete(const CloudInterview &record);
    void closeAlert();
    void closeDetail();

    QPointer<CloudAccount> m_account;
    HistoryServices m_services;
    std::optional<QUuid> m_userId;
    std::optional<CloudInterview> m_pendingDeletion;

    QLabel *m_note;
    QLabel *m_status;
    QPushButton *m_sync;
    QLineEdit *m_search;
    WorkspaceEmpty *m_empty;
    QVBoxLayout *m_list;
    QList<HistoryCard *> m_cards;
    QPointer<QMessageBox> m_alert;
    QPointer<HistoryDetailView> m_detail;
};

} // namespace brivane
