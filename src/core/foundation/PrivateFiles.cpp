#include "core/foundation/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane {

namespace {

QString systemError(const QString &what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString applicationDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/brivane");
}

std::expected<void, QString> ensurePrivateDirectory(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return {};
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo(parent).isDir()) {
        if (auto made = ensurePrivateDirectory(parent); !made)
            return made;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(systemError(QStringLiteral("Could not create %1").arg(clean), errno));
    return {};
}

std::expected<void, QString> writePrivateFileAtomically(const QString &path, QByteArrayView data)
{
    const QFileInfo target(path);
    if (auto folder = ensurePrivateDirectory(target.path()); !folder)
        return folder;

    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName()) + ".tmp-"
                  + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return std::unexpected(systemError(QStringLiteral("Could not write %1").arg(path), errno));
    }
    if (fd < 0)
        return std::unexpected(systemError(QStringLiteral("Could not write %1").arg(path), EEXIST));

    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::unexpected(systemError(QStringLiteral("Could not write %1").arg(path), error));
    };

    const char *cursor = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        cursor += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError(QStringLiteral("Could not write %1").arg(path), error));
    }
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError(QStringLiteral("Could not write %1").arg(path), error));
    }
    ::chmod(finalName.constData(), 0600);
    return {};
}

} // namespace brivane
