#include "platform/tray/SystemTrayStatusItem.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace brivane {

SystemTrayStatusItem::SystemTrayStatusItem(QObject *parent)
    : StatusItem(parent)
{ }

SystemTrayStatusItem::~SystemTrayStatusItem() = default;

bool SystemTrayStatusItem::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayStatusItem::install(const QIcon &icon, const QString &toolTip, QMenu *menu)
{
    if (!m_icon)
        m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setIcon(icon);
    m_icon->setToolTip(toolTip);
    m_icon->setContextMenu(menu);
    // Without a tray host Qt keeps the item hidden and shows it once a host appears.
    m_icon->show();
}

bool SystemTrayStatusItem::visible() const
{
    return m_icon && m_icon->isVisible() && available();
}

} // namespace brivane
