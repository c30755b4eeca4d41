#pragma once

#include "platform/tray/StatusItem.h"

#include <memory>

class QSystemTrayIcon;

namespace brivane {

// The status item as a system tray icon (StatusNotifierItem or the XEmbed tray, as Qt finds
// them). A tray host that appears later shows the item then.
class SystemTrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    explicit SystemTrayStatusItem(QObject *parent = nullptr);
    ~SystemTrayStatusItem() override;

    [[nodiscard]] bool available() const override;
    void install(const QIcon &icon, const QString &toolTip, QMenu *menu) override;
    [[nodiscard]] bool visible() const override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace brivane
