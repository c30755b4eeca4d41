#pragma once

#include "app/history/HistoryServices.h"
#include "core/sync/CloudInterview.h"

#include <QCoroTask>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class AccountReviewSource;

// The sheet of one finished conversation: its overview with the review status and the AI
// performance report, the review report, the timeline of what was recorded, the export of
// the conversation with its diagnostics, and deletion after a confirmation. Shows the
// record as it was when opened; of the account it follows only the review states.
class HistoryDetailView final : public QDialog
{
    Q_OBJECT

public:
    HistoryDetailView(
        const CloudInterview &record, CloudAccount *account, HistoryServices services, QWidget *parent = nullptr);

    [[nodiscard]] const CloudInterview &record() const { return m_record; }
    [[nodiscard]] QString tab() const { return m_tab; }
    [[nodiscard]] QString timelineTab() const { return m_timelineTab; }
    void setTab(const QString &tab);
    void setTimelineTab(const QString &tab);
    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] QString exportError() const { return m_exportError; }

    // For checks: the tab bars, the content of the selected tab, the buttons.
    [[nodiscard]] QTabBar *tabBar() const { return m_tabs; }
    [[nodiscard]] QTabBar *timelineBar() const { return m_timelineTabs; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QLabel *errorLabel() const { return m_errorLabel; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    // The delete confirmation while it is shown.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    // The plain texts the selected tab shows, top to bottom (embedded views excluded).
    [[nodiscard]] QStringList shownTexts() const;

Q_SIGNALS:
    // An export ended (written or failed).
    void exportFinished();

private:
    void rebuild();
    void fillOverview(QVBoxLayout *layout);
    void fillTimeline(QVBoxLayout *layout);
    void refreshStatus();
    void refreshExport();
    void startExport();
    void confirmDelete();
    static QCoro::Task<void> exportTask(QPointer<HistoryDetailView> self, CloudInterview record,
        QPointer<CloudAccount> account, QString path, HistoryServices services);

    CloudInterview m_record;
    QPointer<CloudAccount> m_account;
    HistoryServices m_services;
    AccountReviewSource *m_reviewSource;
    QString m_tab;
    QString m_timelineTab;
    QString m_exportError;
    bool m_exporting = false;

    QTabBar *m_tabs;
    QTabBar *m_timelineTabs;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QPointer<QLabel> m_status;
    QLabel *m_errorLabel;
    QPushButton *m_export;
    QPushButton *m_delete;
    QPushButton *m_done;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace brivane
