/*
 * Builds the account page as one column: an optional heading, the signed-in box, the local-content
 * box, the shared sign-in form, a blocked note, a message row and the sync explanation. The
 * constructor creates every widget once and wires each button to a single account call. render()
 * then sets the text, visibility and enabled state of every widget from state(), passed through
 * AccountPageRules. It reruns on six account signals and on setBlocked. The copy dialog goes
 * through openCopyDialog and closeCopyDialog, and m_dialog guards both against a second dialog and
 * a second close.
 */
#include "app/accountview/AccountView.h"

#include "app/account/CloudAccount.h"
#include "app/accountview/AccountSignInForm.h"
#include "app/accountview/SyncStatus.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspacePageParts.h"
#include "app/kit/WorkspaceStyle.h"
#include "platform/system/UrlOpener.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

using Parts = WorkspacePageParts;

// Shared font size for the last-sync line, the local-content explanation and every paragraph of
// the sync explanation.
constexpr int calloutSize = 13;

} // namespace

AccountView::AccountView(
    CloudAccount *account, bool blocked, bool showsHeading, UrlOpener *opener, QWidget *parent, WebWorkspace web)
    : QWidget(parent)
    , m_account(account)
    , m_blocked(blocked)
    , m_opener(opener)
    , m_web(std::move(web))
{
    // The column has no margins of its own; only the 20-pixel spacing separates the sections.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    buildIntro(column, showsHeading);
    column->addWidget(buildSignedInBox());
    column->addWidget(buildLocalContentBox());

    // The form gets the same account, blocked flag, opener and web workspace, so it starts in the
    // view's blocked state; setBlocked later forwards changes to it.
    m_form = new AccountSignInForm(m_account, m_blocked, m_opener, this, m_web);
    column->addWidget(m_form);

    m_blockedNote = Parts::text(QStringLiteral("End the current interview before signing in or switching accounts."),
        14, this, Parts::orange());
    column->addWidget(m_blockedNote);

    column->addWidget(buildMessageRow());
    column->addWidget(buildHowSyncWorks());

    connectActions();
    // With no account, no signals are connected, but render still runs once below, showing
    // whatever the rules give for a default Input.
    if (m_account) {
        // Each of these state changes reruns the whole render, which rewrites every widget, so
        // several signals in a row only repeat the same work.
        for (auto signal :
            {&CloudAccount::userChanged, &CloudAccount::syncingChanged, &CloudAccount::authenticatingChanged,
                &CloudAccount::requiresLoginChanged, &CloudAccount::lastSyncChanged, &CloudAccount::messageChanged})
            connect(m_account, signal, this, &AccountView::render);
    }
    render();
}

void AccountView::buildIntro(QVBoxLayout *column, bool showsHeading)
{
    // Without a heading, m_heading stays null and heading() returns null.
    if (showsHeading) {
        m_heading = new WorkspaceHeading(QStringLiteral("YOUR WORKSPACE"), QStringLiteral("Account"),
            QStringLiteral("Your profile, connected across this computer and web."), this);
        column->addWidget(m_heading);
    }
    column->addWidget(Parts::secondary(
        QStringLiteral("Use the same account on ") + m_web.host() + QStringLiteral(" and this computer."), 14, this));
}

QGroupBox *AccountView::buildSignedInBox()
{
    auto signedIn = Parts::groupBox(QStringLiteral("Signed in"), 12, 12, this);
    m_signedIn = signedIn.box;
    m_user = Parts::text(QString(), 15, m_signedIn);
    m_user->setFont(WorkspaceStyle::font(15, QFont::DemiBold));
    // The sync status widget is given the account itself; render never touches it.
    m_syncStatus = new SyncStatus(m_account, m_signedIn);
    m_lastSync = Parts::secondary(QString(), calloutSize, m_signedIn);
    // Left blank here; render sets its title from syncTitle.
    m_sync = Parts::button(QString(), m_signedIn);
    m_openWeb = Parts::button(QStringLiteral("Open web workspace"), m_signedIn);
    m_signOut = Parts::button(QStringLiteral("Sign out"), m_signedIn);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_sync);
    actions->addWidget(m_openWeb);
    actions->addStretch(1);
    actions->addWidget(m_signOut);
    signedIn.layout->addWidget(m_user);
    signedIn.layout->addWidget(m_syncStatus);
    signedIn.layout->addWidget(m_lastSync);
    signedIn.layout->addLayout(actions);
    return m_signedIn;
}

QGroupBox *AccountView::buildLocalContentBox()
{
    auto local = Parts::groupBox(QStringLiteral("Bring your local content"), 12, 12, this);
    m_localContent = local.box;
    local.layout->addWidget(
        Parts::text(QStringLiteral("Your previous signed-out workspace stays separate. Copying it to this account "
                                   "uploads its knowledge and interview transcripts, prompts, and screen text to "
                                   "your private cloud workspace."),
            calloutSize, m_localContent));
    m_copy = Parts::button(QStringLiteral("Copy local workspace to this account…"), m_localContent);
    local.layout->addWidget(m_copy, 0, Qt::AlignLeft);
    return m_localContent;
}

QWidget *AccountView::buildMessageRow()
{
    m_messageRow = new QWidget(this);
    // The object name lets the selector below paint only this row and not its children;
    // WA_StyledBackground is needed for a plain QWidget to paint a style-sheet background.
    m_messageRow->setObjectName(QStringLiteral("accountMessage"));
    m_messageRow->setAttribute(Qt::WA_StyledBackground);
    m_messageRow->setStyleSheet(QStringLiteral("QWidget#accountMessage { background: %1; border-radius: 8px; }")
                                    .arg(WorkspaceStyle::css(Parts::orange(), 0.08)));
    auto *messageLayout = new QHBoxLayout(m_messageRow);
    messageLayout->setAlignment(Qt::AlignTop);
    m_message = Parts::text(QString(), 14, m_messageRow);
    // Selectable so the account's message text can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_dismiss = Parts::button(QStringLiteral("Dismiss"), m_messageRow);
    messageLayout->addWidget(m_message, 1, Qt::AlignTop);
    messageLayout->addWidget(m_dismiss, 0, Qt::AlignTop);
    return m_messageRow;
}

QGroupBox *AccountView::buildHowSyncWorks()
{
    auto how = Parts::groupBox(QStringLiteral("How sync works"), 12, 8, this);
    for (const QString &paragraph : {
             QStringLiteral("Knowledge edits sync automatically while brivane is open. Archived items stay "
                            "recoverable on both devices. Interview history is saved on this computer when a "
                            "session ends, then uploaded when signed in."),
             // Names the stored " (Mac conflict copy)" suffix, which keeps its wording.
             QStringLiteral("Offline changes stay queued. Conflicting knowledge edits create a Mac conflict copy. "
                            "Signing out returns to the sign-in screen; each account keeps its own offline cache on "
                            "this computer."),
             QStringLiteral("Only text is synced: knowledge, transcripts, AI prompts and final screen text. Audio, "
                            "screenshots, model keys, and internal context/debug logs are not synced to history. "
                            "With screen images enabled, relevant crops may be sent to AI during a conversation."),
         })
        how.layout->addWidget(Parts::secondary(paragraph, calloutSize, how.box));
    return how.box;
}

void AccountView::connectActions()
{
    connect(m_sync, &QPushButton::clicked, this, [this] {
        // m_account is a QPointer, so it is null once the account is destroyed; each button then
        // does nothing.
        if (m_account)
            m_account->requestSync();
    });
    connect(m_openWeb, &QPushButton::clicked, this, [this] {
        if (m_opener)
            m_opener->open(m_web.library());
    });
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        // Runs on by itself; the account reports through its state.
        if (m_account)
            m_account->signOut();
    });
    connect(m_copy, &QPushButton::clicked, this, &AccountView::openCopyDialog);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_account)
            m_account->clearMessage();
    });
}

void AccountView::setBlocked(bool blocked)
{
    // The flag is stored before the form is told and before render, because render reads m_blocked
    // for both the rules input and the blocked note.
    m_blocked = blocked;
    m_form->setBlocked(blocked);
    render();
}

AccountPageRules::Input AccountView::state() const
{
    AccountPageRules::Input in;
    // With no account, this returns before any field is filled, so even blocked keeps its default
    // in the returned Input.
    if (!m_account)
        return in;
    // user() is optional; its e-mail is read only when a user is present.
    in.hasUser = m_account->user().has_value();
    if (in.hasUser)
        in.email = m_account->user()->email;
    in.syncing = m_account->syncing();
    in.authenticating = m_account->authenticating();
    in.requiresLogin = m_account->requiresLogin();
    in.blocked = m_blocked;
    return in;
}

void AccountView::render()
{
    using Rules = AccountPageRules;
    const Rules::Input in = state();
    m_signedIn->setVisible(Rules::showsSignedIn(in));
    // The local-content box follows the same rule as the signed-in box.
    m_localContent->setVisible(Rules::showsSignedIn(in));
    m_user->setText(Rules::userTitle(in));
    // When the account has no last sync, the label is hidden and emptied.
    const auto lastSync = m_account ? m_account->lastSync() : std::nullopt;
    m_lastSync->setVisible(lastSync.has_value());
    m_lastSync->setText(lastSync ? Rules::lastSyncText(*lastSync) : QString());
    m_sync->setText(Rules::syncTitle(in));
    m_sync->setEnabled(Rules::syncEnabled(in));
    m_signOut->setEnabled(Rules::signOutEnabled(in));
    m_copy->setEnabled(Rules::copyEnabled(in));
    m_form->setVisible(Rules::showsForm(in));
    // The note follows m_blocked directly rather than a rule.
    m_blockedNote->setVisible(m_blocked);
    const QString message = m_account ? m_account->message() : QString();
    m_message->setText(message);
    // When the account's message becomes empty and messageChanged fires, this hides the row again;
    // Dismiss relies on this path through clearMessage.
    m_messageRow->setVisible(!message.isEmpty());
}

void AccountView::openCopyDialog()
{
    // Only one copy dialog exists at a time; a second click while it is open, or a click with no
    // account, does nothing.
    if (m_dialog || !m_account)
        return;
    m_dialog = new QMessageBox(QMessageBox::Question, QStringLiteral("Copy your local workspace to this account?"),
        QStringLiteral("Copy your local workspace to this account?"), QMessageBox::NoButton, this);
    m_dialog->setTextFormat(Qt::PlainText);
    // The rules receive the signed-in user's e-mail, or nullopt when there is no user.
    m_dialog->setInformativeText(
        AccountPageRules::copyMessage(m_account->user() ? m_account->user()->email : std::nullopt));
    m_copyAndSync = m_dialog->addButton(QStringLiteral("Copy and sync"), QMessageBox::AcceptRole);
    m_cancelCopy = m_dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    m_dialog->setDefaultButton(m_copyAndSync);
    m_dialog->setEscapeButton(m_cancelCopy);
    // The box deletes itself once closed; m_dialog is a QPointer, so it cannot be left dangling.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Both buttons arrive here, and only Copy and sync imports.
    connect(m_dialog, &QMessageBox::buttonClicked, this,
        [this](QAbstractButton *button) { closeCopyDialog(button == m_copyAndSync); });
    // Cancel or Escape can report through both buttonClicked and rejected; the guard in
    // closeCopyDialog turns the second call into a no-op.
    connect(m_dialog, &QMessageBox::rejected, this, [this] { closeCopyDialog(false); });
    // open() shows the box window-modal and returns at once, so the rest of the work happens in
    // the signal handlers.
    m_dialog->open();
}

void AccountView::closeCopyDialog(bool copy)
{
    if (!m_dialog)
        return;
    // The dialog pointer and its buttons are cleared before importing and closing. importing()
    // then reports false, and any further call from the dialog's signals stops at the guard.
    QMessageBox *dialog = m_dialog;
    m_dialog = nullptr;
    m_copyAndSync = nullptr;
    m_cancelCopy = nullptr;
    // Knowledge first, then the finished conversations; each records what it copied, so a
    // second copy adds nothing twice.
    if (copy && m_account) {
        m_account->importGuestKnowledge();
        m_account->importGuestHistory();
    }
    // Closing triggers the WA_DeleteOnClose deletion set when the box was opened.
    dialog->close();
}

} // namespace brivane
