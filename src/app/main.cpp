#include "app/session/SessionModel.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FirstPaintProbe.h"
#include "core/foundation/BuildConfig.h"
#include "platform/hotkeys/XcbGlobalHotKeys.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivane"));
    QCoreApplication::setApplicationVersion(brivane::BuildConfig::version());
    // Taskbars match the window to the desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("brivane"));
    brivane::FirstPaintProbe::installIfAsked();

    brivane::AppDelegate delegate(QCoreApplication::arguments(), std::make_unique<brivane::XcbGlobalHotKeys>());
    delegate.installSignalHandlers();
    delegate.launch();
    return QApplication::exec();
}
