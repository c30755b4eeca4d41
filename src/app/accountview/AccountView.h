#pragma once

#include "app/accountview/AccountPageRules.h"
#include "app/accountview/WebWorkspace.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;

class QPushButton;
class QVBoxLayout;

namespace brivane {

class AccountSignInForm;
class CloudAccount;
class SyncStatus;
class UrlOpener;

// The "Account & sync" section: who is signed in and how the account syncs, with Sync now,
// the web workspace, Sign out and the copy of the signed-out workspace into the account;
// the sign-in form when no usable session exists. Every action is one call on the account
// and everything shown is the account's published state.
class AccountView final : public QWidget
{
    Q_OBJECT

public:
    // `opener` opens the web workspace's pages; it must outlive the view.
    AccountView(CloudAccount *account, bool blocked, bool showsHeading, UrlOpener *opener, QWidget *parent = nullptr,
        WebWorkspace web = WebWorkspace());

    void setBlocked(bool blocked);
    [[nodiscard]] bool blocked() const { return m_blocked; }
    // The copy dialog is presented.
    [[nodiscard]] bool importing() const { return m_dialog != nullptr; }

    // The parts a person works with; tests drive them.
    [[nodiscard]] QWidget *heading() const { return m_heading; }
    [[nodiscard]] QGroupBox *signedInBox() const { return m_signedIn; }
    [[nodiscard]] QGroupBox *localContentBox() const { return m_localContent; }
    [[nodiscard]] QLabel *userLabel() const { return m_user; }
    [[nodiscard]] SyncStatus *syncStatus() const { return m_syncStatus; }
    [[nodiscard]] QLabel *lastSyncLabel() const { return m_lastSync; }
    [[nodiscard]] QPushButton *syncButton() const { return m_sync; }
    [[nodiscard]] QPushButton *openWebButton() const { return m_openWeb; }
    [[nodiscard]] QPushButton *signOutButton() const { return m_signOut; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] AccountSignInForm *form() const { return m_form; }
    [[nodiscard]] QLabel *blockedNote() const { return m_blockedNote; }
    [[nodiscard]] QWidget *messageRow() const { return m_messageRow; }
    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] QPushButton *dismissButton() const { return m_dismiss; }
    [[nodiscard]] QMessageBox *copyDialog() const { return m_dialog; }
    [[nodiscard]] QPushButton *copyAndSyncButton() const { return m_copyAndSync; }
    [[nodiscard]] QPushButton *cancelCopyButton() const { return m_cancelCopy; }

private:
    void buildIntro(QVBoxLayout *column, bool showsHeading);
    [[nodiscard]] QGroupBox *buildSignedInBox();
    [[nodiscard]] QGroupBox *buildLocalContentBox();
    [[nodiscard]] QWidget *buildMessageRow();
    [[nodiscard]] QGroupBox *buildHowSyncWorks();
    void connectActions();
    [[nodiscard]] AccountPageRules::Input state() const;
    void render();
    void openCopyDialog();
    void closeCopyDialog(bool copy);

    QPointer<CloudAccount> m_account;
    bool m_blocked;
    UrlOpener *m_opener;
    WebWorkspace m_web;

    QWidget *m_heading = nullptr;
    QGroupBox *m_signedIn = nullptr;
    QGroupBox *m_localContent = nullptr;
    QLabel *m_user = nullptr;
    SyncStatus *m_syncStatus = nullptr;
    QLabel *m_lastSync = nullptr;
    QPushButton *m_sync = nullptr;
    QPushButton *m_openWeb = nullptr;
    QPushButton *m_signOut = nullptr;
    QPushButton *m_copy = nullptr;
    AccountSignInForm *m_form = nullptr;
    QLabel *m_blockedNote = nullptr;
    QWidget *m_messageRow = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPointer<QMessageBox> m_dialog;
    QPushButton *m_copyAndSync = nullptr;
    QPushButton *m_cancelCopy = nullptr;
};

} // namespace brivane
