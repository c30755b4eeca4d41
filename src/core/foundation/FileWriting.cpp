/*
 * POSIX helpers for writing files so that they survive a crash. writeTemporaryBeside creates and
 * fills a private temporary file through writeAll, and syncFolder makes a later link or rename in
 * its folder durable. Errors travel as errno values, and systemErrorText turns them into text.
 */
#include "core/foundation/FileWriting.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brivane {

QString systemErrorText(const QString &what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, QByteArrayView data)
{
    const char *cursor = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        // A short write is normal, so the loop advances by what was written; EINTR retries the
        // same call.
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        cursor += written;
        left -= written;
    }
    return true;
}

bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Folders on some file systems refuse fsync with EINVAL or ENOTSUP, and these count as synced.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    // errno is saved so that close() cannot overwrite the reason the caller reads.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

std::expected<QByteArray, int> writeTemporaryBeside(const QString &path, QByteArrayView data, const char *tag)
{
    const QFileInfo target(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // For /d/f.json, tag ".new-", pid 42 and attempt 0 this gives /d/.f.json.new-42-0.
        temporary = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName()) + tag
            + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a taken name moves on to the next attempt; any other error stops at once.
        if (fd < 0 && errno != EEXIST)
            return std::unexpected(errno);
    }
    if (fd < 0)
        return std::unexpected(EEXIST);

    // The data reaches the disk before close, so a caller that links the file publishes finished
    // content.
    if (!writeAll(fd, data) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return std::unexpected(error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(error);
    }
    return temporary;
}

} // namespace brivane
