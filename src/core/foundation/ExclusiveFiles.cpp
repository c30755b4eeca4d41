#include "core/foundation/ExclusiveFiles.h"

#include "core/foundation/FileWriting.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane {

namespace {

std::unexpected<QString> failure(const QString &path, int error)
{
    return std::unexpected(systemErrorText(QStringLiteral("Could not write %1").arg(path), error));
}

} // namespace

std::expected<void, QString> createPrivateFileExclusively(const QString &path, QByteArrayView data)
{
    const QByteArray finalName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const auto temporary = writeTemporaryBeside(path, data, ".new-");
    if (!temporary)
        return failure(path, temporary.error());
    // link() never replaces an existing name: it fails with EEXIST instead.
    if (::link(temporary->constData(), finalName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary->constData());
        return failure(path, error);
    }
    ::unlink(temporary->constData());
    if (::chmod(finalName.constData(), 0600) != 0)
        return failure(path, errno);
    // The new name is durable only once the folder is on disk.
    if (!syncFolder(QFileInfo(path).absolutePath()))
        return failure(path, errno);
    return {};
}

} // namespace brivane
