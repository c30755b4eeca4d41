/*
 * Runs the built application's smoke test on a private display and reports how it went. The build
 * folder is taken as the parent of the test program's folder, and the source folder is read from
 * CMAKE_HOME_DIRECTORY in that build's CMakeCache.txt. missingPrograms checks for Xvfb, openbox,
 * the application and the script. run then starts the script with the application, --smoke-test
 * and the output folder.
 */
#include "support/SelfTestRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace brivane::test {

namespace {

// Test programs live in <build>/tests; the build folder's cache names the source folder.
QString buildFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

QString sourceFolder()
{
    QFile cache(buildFolder() + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression home(
        QStringLiteral("^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$"), QRegularExpression::MultilineOption);
    return home.match(QString::fromUtf8(cache.readAll())).captured(1).trimmed();
}

QString program()
{
    return buildFolder() + QStringLiteral("/src/brivane");
}

QString script()
{
    return sourceFolder() + QStringLiteral("/scripts/with-display");
}

} // namespace

QString SelfTestRun::missingPrograms()
{
    for (const QString &needed : {QStringLiteral("Xvfb"), QStringLiteral("openbox")}) {
        if (QStandardPaths::findExecutable(needed).isEmpty())
            return needed + QStringLiteral(" is not installed (scripts/install-deps installs it)");
    }
    if (!QFileInfo(program()).isExecutable())
        return QStringLiteral("build the brivane target first: ") + program();
    if (!QFileInfo(script()).isExecutable())
        return QStringLiteral("scripts/with-display not found beside the build: ") + script();
    return {};
}

SelfTestRun SelfTestRun::run(
    const QString &outputDirectory, const QStringList &extraArguments, QProcessEnvironment environment, int timeoutMs)
{
    // The display variables are dropped so the child reaches only the display the script gives it,
    // and Qt is told to use X11.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merged channels put both output streams into log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(script(), QStringList {program(), QStringLiteral("--smoke-test"), outputDirectory} + extraArguments);
    SelfTestRun result;
    result.started = process.waitForStarted();
    if (!result.started)
        return result;
    // finished needs a normal exit within the timeout; the exit code is not looked at, so a
    // nonzero code still counts as finished.
    result.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // The output is read after any kill, so a timed-out run still returns what it printed.
    result.log = process.readAll();
    return result;
}

} // namespace brivane::test
