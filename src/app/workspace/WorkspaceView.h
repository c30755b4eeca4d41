#pragma once

#include "app/workspace/WorkspaceNavigation.h"
#include "app/workspace/WorkspaceServices.h"
#include "core/async/CancelToken.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class PreparationStore;
class SessionModel;

// The main window's content: the sign-in screen while the account cannot reach the
// workspace, otherwise the sidebar and, beside it, the banners above the selected page.
// Owns the page, the selected knowledge entry, the settings section and the one
// preparation store of the Prepare and Knowledge pages, and decides when that store
// loads, resets or abandons its work.
class WorkspaceView final : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the view.
    WorkspaceView(
        SessionModel &model, const QString &initialPage, WorkspaceServices services = {}, QWidget *parent = nullptr);
    ~WorkspaceView() override;

    [[nodiscard]] const QString &page() const { return m_page; }
    [[nodiscard]] const std::optional<QUuid> &selectedKnowledge() const { return m_selectedKnowledge; }
    [[nodiscard]] const QString &settingsSection() const { return m_settingsSection; }
    [[nodiscard]] PreparationStore &preparation() const { return *m_preparation; }

    void setPage(const QString &page);
    void setSelectedKnowledge(const std::optional<QUuid> &id);
    void setSettingsSection(const QString &section);

    // For checks: whether the sign-in screen shows, the page widget, the sidebar items, the
    // banners (absent while hidden) and the page area.
    [[nodiscard]] bool showsSignIn() const;
    [[nodiscard]] QWidget *signInPage() const { return m_signIn; }
    [[nodiscard]] QWidget *pageWidget() const { return m_pageWidget; }
    [[nodiscard]] QPushButton *navigationItem(const QString &title) const;
    [[nodiscard]] QWidget *reportsBanner() const;
    [[nodiscard]] QLabel *reportsLabel() const { return m_reportsText; }
    [[nodiscard]] QPushButton *viewInHistoryButton() const { return m_viewInHistory; }
    [[nodiscard]] QWidget *setupBanner() const;
    [[nodiscard]] QWidget *errorBanner() const;
    [[nodiscard]] QPushButton *dismissButton() const { return m_dismiss; }
    [[nodiscard]] QWidget *permissionBanner() const;
    [[nodiscard]] QScrollArea *pageArea() const { return m_scroll; }
    [[nodiscard]] QLabel *footerLabel() const { return m_footer; }

Q_SIGNALS:
    void selectedKnowledgeChanged(const std::optional<QUuid> &id);
    // "Quit app" on the screen-permission banner: the application's quit routine decides.
    void quitRequested();

private:
    void applyLook();
    [[nodiscard]] QWidget *buildWorkspace();
    [[nodiscard]] QWidget *buildSidebar();
    [[nodiscard]] QWidget *buildBanners();
    [[nodiscard]] QWidget *buildReportsBanner(QWidget *banners);
    [[nodiscard]] QWidget *buildSetupBanner(QWidget *banners);
    [[nodiscard]] QWidget *buildErrorBanner(QWidget *banners);
    [[nodiscard]] QWidget *buildPermissionBanner(QWidget *banners);
    [[nodiscard]] QScrollArea *buildPageArea(QWidget *column);
    void connectSources();
    [[nodiscard]] WorkspaceNavigation navigation();
    void updateGate();
    void updateSidebar();
    void updateBanners();
    void rebuildPage();
    void scrollToTop();
    void userMaybeChanged();
    void activeChanged();
    void lastSyncChanged();
    void knowledgeCountChanged();
    void restartPreparationTask();
    void prepareCompanyGuide();
    void openMaterial(const QString &id);
    [[nodiscard]] std::optional<QUuid> userId() const;

    static QCoro::Task<void> loadPreparation(
        QPointer<PreparationStore> store, QPointer<CloudAccount> account, bool analyze, CancelToken cancel);
    static QCoro::Task<void> companyGuide(QPointer<WorkspaceView> self);

    SessionModel &m_model;
    CloudAccount &m_account;
    WorkspaceServices m_services;
    PreparationStore *m_preparation;
    QString m_page;
    std::optional<QUuid> m_selectedKnowledge;
    QString m_settingsSection;

    std::optional<QUuid> m_shownUser;
    bool m_shownActive = false;
    qsizetype m_knowledgeCount = 0;
    bool m_workspaceShown = false;
    QString m_preparationKey;
    CancelToken m_preparationCancel;

    QStackedLayout *m_gate = nullptr;
    QWidget *m_signIn = nullptr;
    QWidget *m_workspace = nullptr;
    QList<QPushButton *> m_items;
    QLabel *m_footer = nullptr;
    QWidget *m_reports = nullptr;
    QLabel *m_reportsText = nullptr;
    QPushButton *m_viewInHistory = nullptr;
    QWidget *m_setup = nullptr;
    QLabel *m_setupText = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_dismiss = nullptr;
    QWidget *m_permission = nullptr;
    QLabel *m_permissionText = nullptr;
    QList<QPushButton *> m_permissionButtons;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_pageColumn = nullptr;
    QPointer<QWidget> m_pageWidget;
};

} // namespace brivane
