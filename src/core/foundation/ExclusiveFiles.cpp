#include "core/foundation/ExclusiveFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane {

namespace {

std::unexpected<QString> failure(const QString &path, int error)
{
    return std::unexpected(
        QStringLiteral("Could not write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

std::expected<void, QString> createPrivateFileExclusively(const QString &path, QByteArrayView data)
{
    const QFileInfo target(path);
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName()) + ".new-"
            + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failure(path, errno);
    }
    if (fd < 0)
        return failure(path, EEXIST);

    const auto discard = [&](int error) {
        ::unlink(temporary.constData());
        return failure(path, error);
    };
    const char *cursor = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return discard(error);
        }
        cursor += written;
        left -= written;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return discard(error);
    }
    if (::close(fd) != 0)
        return discard(errno);
    // link() never replaces an existing name: it fails with EEXIST instead.
    if (::link(temporary.constData(), finalName.constData()) != 0)
        return discard(errno);
    ::unlink(temporary.constData());
    if (::chmod(finalName.constData(), 0600) != 0)
        return failure(path, errno);
    return {};
}

} // namespace brivane
