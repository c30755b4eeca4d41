/*
 * Stores each install call's arguments and counts the call; installing again replaces whatever the
 * previous call stored.
 */
#include "platform/tray/FakeStatusItem.h"

#include <QMenu>

namespace brivane {

void FakeStatusItem::install(const QIcon &icon, const QString &toolTip, QMenu *menu)
{
    m_installed = true;
    ++m_installs;
    m_icon = icon;
    m_toolTip = toolTip;
    m_menu = menu;
}

} // namespace brivane
