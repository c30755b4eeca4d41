/*
 * Keeps HOME and the XDG data, config and cache folders inside temporary folders. redirectProcess
 * makes one root for the whole process and must run first, since the listener returns to that root
 * at each test's end. For each test, the listener makes a fresh root, and at the test's end it
 * points back to the process root and deletes the test root. home() and dataHome() follow
 * whichever root is current.
 */
#include "support/TemporaryHome.h"

#include <QDir>

namespace brivane::test {

namespace {

std::unique_ptr<QTemporaryDir> &processDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

std::unique_ptr<QTemporaryDir> &testDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QString &currentRoot()
{
    static QString root;
    return root;
}

} // namespace

void TemporaryHome::pointAt(const QString &root)
{
    currentRoot() = root;
    for (const char *sub : {"home", "home/.local/share", "home/.config", "home/.cache", "runtime"})
        QDir().mkpath(root + u'/' + QLatin1StringView(sub));
    // The runtime folder is made owner-only, mode 0700.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/home/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/home/.cache")));
}

void TemporaryHome::redirectProcess()
{
    processDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brivane-test-XXXXXX"));
    pointAt(processDir()->path());
    // Keep a runtime folder only if the environment has none: real services the test
    // script started (PulseAudio, D-Bus) live in the outer one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(processDir()->path() + QStringLiteral("/runtime")));
}

QString TemporaryHome::home()
{
    return currentRoot() + QStringLiteral("/home");
}

QString TemporaryHome::dataHome()
{
    return currentRoot() + QStringLiteral("/home/.local/share");
}

void TemporaryHome::Listener::OnTestStart(const ::testing::TestInfo &)
{
    testDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brivane-test-XXXXXX"));
    pointAt(testDir()->path());
}

void TemporaryHome::Listener::OnTestEnd(const ::testing::TestInfo &)
{
    // The environment is pointed away before the test folder is deleted, so nothing is left
    // pointing at a removed path.
    pointAt(processDir()->path());
    testDir().reset();
}

} // namespace brivane::test
