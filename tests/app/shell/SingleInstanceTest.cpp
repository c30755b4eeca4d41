// One running copy per data folder: a later start reaches the running copy through its
// socket, a crashed copy's leftovers do not lock the folder, and other folders are apart.
#include "app/shell/SingleInstance.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QtConcurrentRun>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace brivane;

namespace single_instance_test {

QString dataFolder(const QString &name)
{
    return test::TemporaryHome::dataHome() + u'/' + name;
}

// The later start asks from another thread, as another process would: the running copy
// answers on this thread's event loop.
bool activateFromElsewhere(const SingleInstance &later)
{
    QFuture<bool> asked = QtConcurrent::run([&later] { return later.activateRunning(5000); });
    if (!QTest::qWaitFor([&] { return asked.isFinished(); }, 10000))
        return false;
    return asked.result();
}

TEST(SingleInstance, LaterStartOnTheSameFolderBringsTheRunningCopyForward)
{
    SingleInstance running(dataFolder(u"brivane"_qs));
    ASSERT_TRUE(running.claim());
    QSignalSpy asked(&running, &SingleInstance::activationRequested);

    SingleInstance later(dataFolder(u"brivane"_qs));
    EXPECT_FALSE(later.claim());
    EXPECT_EQ(later.socketPath(), running.socketPath());
    EXPECT_TRUE(activateFromElsewhere(later));
    EXPECT_EQ(asked.size(), 1);

    // Another data folder is another copy.
    SingleInstance other(dataFolder(u"elsewhere"_qs));
    EXPECT_NE(other.socketPath(), running.socketPath());
    EXPECT_TRUE(other.claim());
}

TEST(SingleInstance, FolderIsFreeOnceTheRunningCopyEnds)
{
    const QString folder = dataFolder(u"brivane"_qs);
    {
        SingleInstance running(folder);
        ASSERT_TRUE(running.claim());
    }
    SingleInstance next(folder);
    EXPECT_TRUE(next.claim());
    // A folder no copy holds has nobody to answer.
    SingleInstance nobody(dataFolder(u"nobody"_qs));
    EXPECT_FALSE(nobody.activateRunning(200));
}

TEST(SingleInstance, LeftoversOfACrashedCopyAreTakenOver)
{
    const QString folder = dataFolder(u"brivane"_qs);
    SingleInstance probe(folder);

    // A lock naming a process that has ended, as a crash leaves it.
    QProcess ended;
    ended.start(u"true"_qs, QStringList {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile lock(probe.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(endedPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    // And its socket, bound and never closed by its owner.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(probe.socketPath());
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(probe.socketPath()));

    SingleInstance restarted(folder);
    ASSERT_TRUE(restarted.claim());
    QSignalSpy asked(&restarted, &SingleInstance::activationRequested);
    SingleInstance later(folder);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(activateFromElsewhere(later));
    EXPECT_EQ(asked.size(), 1);
}

} // namespace single_instance_test
