/*
 * Records every folder the process forces to disk, through the fsync defined here, which takes
 * precedence over the C library's. A call on a folder descriptor notes the folder's path and
 * entries before the real fsync runs; other descriptors are passed straight on. A mutex guards the
 * list, since fsync may be called from any thread.
 */
#include "support/SyncedFolders.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane::test {

namespace {

std::mutex &lock()
{
    static std::mutex mutex;
    return mutex;
}

QList<SyncedFolders::Folder> &folders()
{
    static QList<SyncedFolders::Folder> list;
    return list;
}

void note(int fd)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // The path is read from the descriptor's /proc/self/fd link. The listing happens outside the
    // lock; only the append is guarded.
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    std::lock_guard guard(lock());
    folders().append(SyncedFolders::Folder {path, entries});
}

} // namespace

void SyncedFolders::clear()
{
    std::lock_guard guard(lock());
    folders().clear();
}

QList<SyncedFolders::Folder> SyncedFolders::all()
{
    std::lock_guard guard(lock());
    return folders();
}

} // namespace brivane::test

// Linked in only with SyncedFolders (same object file), this definition comes before the C
// library's for every call in the program.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    // RTLD_NEXT finds the next fsync in lookup order, looked up once for all calls.
    static const auto system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    brivane::test::note(fd);
    return system(fd);
}
