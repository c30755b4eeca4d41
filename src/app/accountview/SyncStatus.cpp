/*
 * Shows the account's status text beside a 14-pixel icon chosen from its syncing and signed-in
 * state, redrawn whenever the account signals a change of status, syncing or user. The constructor
 * builds the row, connects those signals and calls render once, so the widget is filled before any
 * signal arrives; render is the only place that changes the text, the symbol and the icon.
 */
#include "app/accountview/SyncStatus.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/Brand.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace brivane {

namespace {

constexpr int iconSize = 14;

} // namespace

SyncStatus::SyncStatus(CloudAccount *account, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSize, iconSize);
    m_text = plainLabel(QString(), this, true);
    const QString secondary = QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted()));
    m_text->setStyleSheet(secondary);
    m_text->setFont(WorkspaceStyle::font(13));
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);

    // Without an account nothing is connected and render returns at once, so the label stays empty
    // and the symbol stays an empty string.
    if (m_account) {
        for (auto signal : {&CloudAccount::statusChanged, &CloudAccount::syncingChanged, &CloudAccount::userChanged})
            connect(m_account, signal, this, &SyncStatus::render);
    }
    render();
}

QString SyncStatus::symbol(bool syncing, bool hasUser)
{
    // Syncing takes precedence over the user state: syncing with a signed-in user still gives the
    // syncing symbol.
    if (syncing)
        return QStringLiteral("arrow.triangle.2.circlepath");
    return hasUser ? QStringLiteral("icloud") : QStringLiteral("internaldrive");
}

QString SyncStatus::text() const
{
    return m_text->text();
}

void SyncStatus::render()
{
    if (!m_account)
        return;
    m_text->setText(m_account->status());
    m_symbol = symbol(m_account->syncing(), m_account->user().has_value());
    Brand::loadResources();
    const QString path = QStringLiteral(":/brivane/icons/") + m_symbol + QStringLiteral(".svg");
    // The symbol names an SVG under the resource prefix; when that file is missing the icon is
    // cleared instead of keeping the previous picture.
    m_icon->setPixmap(QFile::exists(path) ? QIcon(path).pixmap(iconSize, iconSize) : QPixmap());
    // The accessible name is the symbol string itself, so it changes with every state change.
    m_icon->setAccessibleName(m_symbol);
}

} // namespace brivane
