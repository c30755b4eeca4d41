/*
 * Builds the History page: a heading, a note, a sync status row, a search field, an empty state
 * and a list of cards taken from the account's replica. Account signals drive refresh, which sets
 * the note, status and sync button, and rebuildList, which rebuilds the cards; typing in the
 * search field also rebuilds. Cards open either a detail sheet or a delete alert, each held in a
 * QPointer so that only one of each is open. A change of signed-in user closes both.
 */
#include "app/history/HistoryView.h"

#include "app/account/CloudAccount.h"
#include "app/history/HistoryCard.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/HistoryText.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// A null account and a signed-out account both give nullopt; userMaybeChanged compares this value
// to detect a change of owner.
std::optional<QUuid> userIdOf(const CloudAccount *account)
{
    if (account == nullptr || !account->user())
        return std::nullopt;
    return account->user()->id;
}

} // namespace

HistoryView::HistoryView(CloudAccount *account, HistoryServices services, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_services(std::move(services))
    , m_userId(userIdOf(account))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(new WorkspaceHeading(HistoryText::eyebrow, HistoryText::title, HistoryText::subtitle, this));

    m_note = plainLabel({}, this, true);
    m_note->setFont(WorkspaceStyle::font(14));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    layout->addWidget(m_note);

    // The account's one-line sync state.
    auto *statusRow = new QHBoxLayout;
    m_status = plainLabel({}, this);
    m_status->setFont(WorkspaceStyle::font(13));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    statusRow->addWidget(m_status);
    statusRow->addStretch(1);
    m_sync = new QPushButton(HistoryText::syncNow, this);
    WorkspaceButtonStyle {}.apply(m_sync);
    statusRow->addWidget(m_sync);
    layout->addLayout(statusRow);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(HistoryText::searchPlaceholder);
    m_search->setAccessibleName(HistoryText::searchPlaceholder);
    WorkspaceFieldStyle::apply(m_search);
    layout->addWidget(m_search);

    m_empty = new WorkspaceEmpty(HistoryText::emptyTitle, HistoryText::emptySubtitle, this);
    m_empty->setSymbol(HistoryText::emptySymbol);
    layout->addWidget(m_empty);

    m_list = new QVBoxLayout;
    m_list->setSpacing(18);
    layout->addLayout(m_list);

    // m_account is a QPointer, so the button does nothing once the account is gone.
    connect(m_sync, &QPushButton::clicked, this, [this] {
        if (m_account)
            m_account->requestSync();
    });
    connect(m_search, &QLineEdit::textChanged, this, &HistoryView::rebuildList);
    // Without an account no signals are connected, and the page stays in its local, empty state
    // after the two calls below.
    if (account != nullptr) {
        connect(account, &CloudAccount::userChanged, this, &HistoryView::userMaybeChanged);
        connect(account, &CloudAccount::syncingChanged, this, &HistoryView::refresh);
        connect(account, &CloudAccount::statusChanged, this, &HistoryView::refresh);
        connect(account, &CloudAccount::replicaChanged, this, &HistoryView::rebuildList);
    }
    refresh();
    rebuildList();
}

HistoryView::~HistoryView()
{
    // The sheet and the alert are windows of their own: they go with the page.
    delete m_alert.data();
    delete m_detail.data();
}

QString HistoryView::query() const
{
    return m_search->text();
}

QPushButton *HistoryView::syncButton() const
{
    // Returns null rather than a hidden button. isVisibleTo checks visibility relative to the
    // page, so the answer holds even while the page itself is hidden.
    return m_sync->isVisibleTo(this) ? m_sync : nullptr;
}

void HistoryView::refresh()
{
    const bool signedIn = m_account && m_account->user();
    m_note->setText(signedIn ? HistoryText::signedInNote : HistoryText::localNote);
    m_status->setText(m_account ? m_account->status() : QString());
    m_sync->setVisible(signedIn);
    // The button is clickable only while an account exists and is not syncing.
    m_sync->setEnabled(m_account && !m_account->syncing());
}

void HistoryView::rebuildList()
{
    // A card may be the sender of the change: it goes once control has left it.
    for (HistoryCard *card : std::as_const(m_cards)) {
        // Hiding a card and taking it out of the layout now lets the new cards lay out at once,
        // while the deletion itself waits for the event loop.
        card->hide();
        m_list->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    const AccountReplica replica = m_account ? m_account->replica() : AccountReplica();
    const bool signedIn = m_account && m_account->user();
    const QList<SyncedInterview> visible = HistoryText::visible(replica, m_search->text());
    // The empty state also shows when a search excludes every entry, not only when the replica has
    // none.
    m_empty->setVisible(visible.isEmpty());
    for (const SyncedInterview &entry : visible) {
        auto *card = new HistoryCard(
            entry, HistoryText::reviewLine(replica, entry.id()), HistoryText::counts(entry, signedIn), this);
        connect(card, &HistoryCard::openRequested, this, &HistoryView::open);
        connect(card, &HistoryCard::deleteRequested, this, &HistoryView::askDelete);
        m_list->addWidget(card);
        m_cards.append(card);
    }
}

void HistoryView::userMaybeChanged()
{
    const std::optional<QUuid> user = userIdOf(m_account);
    // Both signing out (an id changing to nullopt) and switching accounts count as a change. A
    // signal with the same id only refreshes the page.
    if (user != m_userId) {
        // An open alert or sheet of the previous owner's history closes; the query stays.
        m_userId = user;
        closeAlert();
        closeDetail();
    }
    refresh();
    rebuildList();
}

void HistoryView::open(const CloudInterview &record)
{
    // With WA_DeleteOnClose, closing deletes the previous sheet and m_detail becomes null before
    // the new one is assigned.
    closeDetail();
    m_detail = new HistoryDetailView(record, m_account.data(), m_services, window());
    m_detail->setAttribute(Qt::WA_DeleteOnClose);
    m_detail->open();
}

void HistoryView::askDelete(const CloudInterview &record)
{
    closeAlert();
    m_pendingDeletion = record;
    const bool signedIn = m_account && m_account->user();
    m_alert = new QMessageBox(this);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text makes a title containing markup show literally.
    m_alert->setTextFormat(Qt::PlainText);
    m_alert->setWindowTitle(HistoryText::deleteTitle);
    m_alert->setText(HistoryText::deleteTitle);
    m_alert->setInformativeText(HistoryText::deleteMessage(record.title, signedIn));
    m_alert->addButton(HistoryText::cancel, QMessageBox::RejectRole);
    QPushButton *remove = m_alert->addButton(HistoryText::deletePermanently, QMessageBox::DestructiveRole);
    // Only the id is captured, so the deletion does not depend on m_pendingDeletion, which the
    // finished handler clears.
    const QUuid id = record.id;
    connect(remove, &QPushButton::clicked, this, [this, id] {
        if (m_account)
            m_account->deleteInterview(id);
    });
    // Closing the alert in any way ends the pending deletion.
    connect(m_alert, &QMessageBox::finished, this, [this] { m_pendingDeletion.reset(); });
    m_alert->open();
}

void HistoryView::closeAlert()
{
    // Cleared before closing so the pending record is dropped even when no alert is open; the
    // finished signal from close() clears it again, which has no further effect.
    m_pendingDeletion.reset();
    if (m_alert)
        m_alert->close();
}

void HistoryView::closeDetail()
{
    if (m_detail)
        m_detail->close();
}

} // namespace brivane
