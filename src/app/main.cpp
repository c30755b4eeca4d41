#include "app/session/SessionModel.h"
#include "app/shell/AppArguments.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FirstPaintProbe.h"
#include "app/shell/SingleInstance.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/PrivateFiles.h"
#include "platform/hotkeys/XcbGlobalHotKeys.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivane"));
    QCoreApplication::setApplicationVersion(brivane::BuildConfig::version());
    // Taskbars match the window to the desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("brivane"));

    // A second start on the same files brings the running copy forward instead. The
    // self-test renders its screens beside a running copy without touching its workspace.
    brivane::SingleInstance instance(brivane::applicationDataRoot());
    if (!brivane::AppArguments::parse(QCoreApplication::arguments()).smokeTest && !instance.claim()) {
        if (instance.activateRunning())
            return 0;
        std::fputs("brivane is already running but did not answer.\n", stderr);
        return 1;
    }

    brivane::FirstPaintProbe::installIfAsked();
    brivane::AppDelegate delegate(QCoreApplication::arguments(), std::make_unique<brivane::XcbGlobalHotKeys>());
    QObject::connect(&instance, &brivane::SingleInstance::activationRequested, &delegate, &brivane::AppDelegate::show);
    delegate.installSignalHandlers();
    delegate.launch();
    return QApplication::exec();
}
