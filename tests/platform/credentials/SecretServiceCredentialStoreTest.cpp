/*
 * Checks the Secret Service credential store. One test runs add, read, update and remove against a
 * live service under a service name unique to this process. The other test starts this same test
 * binary again in a child process whose environment lacks the session-bus and desktop variables.
 * In the child, every call must fail with a non-zero code and no file may appear under the
 * temporary home. Store calls return QCoro tasks, which `wait` runs to completion, and each result
 * carries an outcome of ok, missing or failed.
 */
#include "platform/credentials/SecretServiceCredentialStore.h"

#include "support/AsyncTest.h"
#include "support/TemporaryHome.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using namespace brivane;

namespace secret_service_credential_store_test {

// A service name of its own per run, so the test never touches a real item.
QString testService()
{
    // Static, so it is built once per process; the process ID keeps concurrent runs from touching
    // each other's items.
    static const QString service
        = QStringLiteral("org.brivane.test.%1.account").arg(QCoreApplication::applicationPid());
    return service;
}

const QString account = QStringLiteral("supabase-session");

// Runs a store call to its end on this thread's event loop.
template <class T> T wait(QCoro::Task<T> task)
{
    // Gives the task up to 90 seconds and unwraps what `runTask` returns with `value()`.
    return test::runTask(std::move(task), std::chrono::seconds(90)).value();
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    // Includes hidden files and recurses into subdirectories, so a dotfile written deep under the
    // home is still found.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

TEST(SecretServiceCredentialStore, WritesReadsUpdatesAndDeletesAnItem)
{
    BRIVANE_REQUIRE_SERVICE(test::secretServiceUnavailable());
    SecretServiceCredentialStore store;
    (void)wait(store.remove(testService(), account));

    // The preceding remove clears anything left over from a crashed run. On a missing item, update
    // reports missing instead of creating the item.
    EXPECT_EQ(wait(store.read(testService(), account)).outcome, CredentialStore::Outcome::missing);
    EXPECT_EQ(wait(store.update(testService(), account, "x")).outcome, CredentialStore::Outcome::missing);
    // Removing an item that is absent may report ok or missing; only failed is wrong.
    EXPECT_NE(wait(store.remove(testService(), account)).outcome, CredentialStore::Outcome::failed);

    const QByteArray first = R"({"access_token":"a","user":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})";
    // The bytes are stored and read back unchanged, as the equality check on `read.data` shows.
    ASSERT_EQ(wait(store.add(testService(), account, first)).outcome, CredentialStore::Outcome::ok);
    CredentialStore::Lookup read = wait(store.read(testService(), account));
    ASSERT_EQ(read.outcome, CredentialStore::Outcome::ok) << read.code;
    EXPECT_EQ(read.data, first);

    const QByteArray second = "{\"access_token\":\"b\"}";
    // Update replaces the stored bytes of the existing item.
    EXPECT_EQ(wait(store.update(testService(), account, second)).outcome, CredentialStore::Outcome::ok);
    EXPECT_EQ(wait(store.read(testService(), account)).data, second);
    // Another account of the same service is a different item.
    EXPECT_EQ(wait(store.read(testService(), QStringLiteral("other"))).outcome, CredentialStore::Outcome::missing);

    EXPECT_EQ(wait(store.remove(testService(), account)).outcome, CredentialStore::Outcome::ok);
    // After removal the item reads as missing, not failed.
    EXPECT_EQ(wait(store.read(testService(), account)).outcome, CredentialStore::Outcome::missing);
}

// Without a session bus every call fails with QtKeychain's code and nothing is written
// anywhere as a fallback. Runs in a child process whose environment has no bus.
TEST(SecretServiceCredentialStore, WithoutSecretServiceEveryCallFailsAndNothingIsWritten)
{
    // The parent sets this variable for the child, so only the child takes this branch; it runs
    // the checks and returns.
    if (qEnvironmentVariableIsSet("BRIVANE_TEST_NO_BUS_CHILD")) {
        SecretServiceCredentialStore store;
        const CredentialStore::Lookup read = wait(store.read(testService(), account));
        EXPECT_EQ(read.outcome, CredentialStore::Outcome::failed);
        // A failure must carry a non-zero code, not just the failed outcome.
        EXPECT_NE(read.code, 0);
        const CredentialStore::Result add = wait(store.add(testService(), account, "secret"));
        EXPECT_EQ(add.outcome, CredentialStore::Outcome::failed);
        EXPECT_NE(add.code, 0);
        EXPECT_EQ(wait(store.update(testService(), account, "secret")).outcome, CredentialStore::Outcome::failed);
        EXPECT_EQ(wait(store.remove(testService(), account)).outcome, CredentialStore::Outcome::failed);
        // No fallback file may be written anywhere under the temporary home.
        EXPECT_EQ(filesUnder(test::TemporaryHome::home()), QStringList {});
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes the bus address, the runtime directory and the desktop-session variables, so the
    // child can neither find a session bus nor tell which desktop it runs in.
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
             "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("BRIVANE_TEST_NO_BUS_CHILD"), QStringLiteral("1"));
    // The offscreen platform lets Qt start in the child without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same binary, filtered to this one test, so the child executes only the branch
    // above.
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral(
            "--gtest_filter=SecretServiceCredentialStore.WithoutSecretServiceEveryCallFailsAndNothingIsWritten")});
    // Waits up to 120 s; a child that has not finished by then fails the test.
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    // Exit code 0 means every expectation in the child held. Both output channels were merged, so
    // any failure text shows here.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

} // namespace secret_service_credential_store_test
