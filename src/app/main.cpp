#include "app/session/SessionModel.h"
#include "app/shell/AppArguments.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FirstPaintProbe.h"
#include "app/shell/PreferredPlatform.h"
#include "app/shell/SingleInstance.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/PrivateFiles.h"
#include "platform/hotkeys/XcbGlobalHotKeys.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<QByteArray> platform
        = brivane::preferredPlatform(QProcessEnvironment::systemEnvironment(), arguments);
    if (platform)
        qputenv("QT_QPA_PLATFORM", *platform);
    QApplication app(argc, argv);
    // Only for this program: what it starts chooses for itself.
    if (platform)
        qunsetenv("QT_QPA_PLATFORM");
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
