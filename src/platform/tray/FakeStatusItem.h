/*
 * Status item for tests that stores what install received and counts installs, while setAvailable
 * decides whether a tray host exists. Visibility needs both an install and availability, so a test
 * can install first and switch the host on or off afterwards.
 */
#pragma once

#include "platform/tray/StatusItem.h"

#include <QMenu>
#include <QPointer>

namespace brivane {

// A status item for tests: records what was installed; `setAvailable` stands for a tray host.
class FakeStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    using StatusItem::StatusItem;

    void setAvailable(bool available) { m_available = available; }

    [[nodiscard]] bool available() const override { return m_available; }
    void install(const QIcon &icon, const QString &toolTip, QMenu *menu) override;
    // Installed without a tray host counts as hidden, as with the system tray item, whose
    // visible() also requires available().
    [[nodiscard]] bool visible() const override { return m_installed && m_available; }

    [[nodiscard]] QMenu *menu() const { return m_menu; }
    [[nodiscard]] const QIcon &icon() const { return m_icon; }
    [[nodiscard]] const QString &toolTip() const { return m_toolTip; }
    [[nodiscard]] int installs() const { return m_installs; }

private:
    bool m_available = true;
    bool m_installed = false;
    int m_installs = 0;
    QIcon m_icon;
    QString m_toolTip;
    // The caller keeps the menu, so this pointer turns null if that menu is destroyed, instead of
    // dangling.
    QPointer<QMenu> m_menu;
};

} // namespace brivane
