#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;

namespace brivane {

// The application's item in the desktop's status area (the system tray). Without a tray
// host the item is not shown; the application's own menus remain.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItem() override = default;

    // Whether the desktop offers a place for status items right now.
    [[nodiscard]] virtual bool available() const = 0;
    // Sets the monochrome icon, the tool tip and the menu (kept by the caller) and shows the
    // item when a tray host exists.
    virtual void install(const QIcon &icon, const QString &toolTip, QMenu *menu) = 0;
    // The item is on screen.
    [[nodiscard]] virtual bool visible() const = 0;
};

} // namespace brivane
