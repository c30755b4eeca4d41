/*
 * Shows the account's status text beside a small icon for whether the account is syncing, signed
 * out or signed in. The constructor builds both labels and connects refresh() to the account's
 * status, syncing and user signals. It also calls refresh() once, so the widget starts from the
 * current state.
 */
#include "app/account/SyncStatus.h"

#include "app/account/CloudAccount.h"
#include "app/workspace/WorkspaceStyle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace brivane {

namespace {

constexpr int iconSize = 14;

// Desktop icon-theme stand-ins for the symbol names.
QString themeIcon(const QString &symbol)
{
    if (symbol == u"arrow.triangle.2.circlepath")
        return QStringLiteral("view-refresh");
    if (symbol == u"internaldrive")
        return QStringLiteral("drive-harddisk");
    return QStringLiteral("folder-cloud");
}

} // namespace

SyncStatus::SyncStatus(CloudAccount &account, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    // Plain text, so a status containing markup characters shows exactly as written.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(WorkspaceStyle::font(13));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    connect(&account, &CloudAccount::statusChanged, this, &SyncStatus::refresh);
    connect(&account, &CloudAccount::syncingChanged, this, &SyncStatus::refresh);
    connect(&account, &CloudAccount::userChanged, this, &SyncStatus::refresh);
    refresh();
}

QString SyncStatus::text() const
{
    return m_text->text();
}

void SyncStatus::refresh()
{
    // Syncing is checked first: a signed-in account that is syncing shows the circular arrows, not
    // the cloud.
    if (m_account.syncing())
        m_symbol = QStringLiteral("arrow.triangle.2.circlepath");
    else if (!m_account.user())
        m_symbol = QStringLiteral("internaldrive");
    else
        m_symbol = QStringLiteral("icloud");
    m_icon->setPixmap(QIcon::fromTheme(themeIcon(m_symbol)).pixmap(iconSize, iconSize));
    // The symbol name also serves as the icon's accessible name.
    m_icon->setAccessibleName(m_symbol);
    m_text->setText(m_account.status());
}

} // namespace brivane
