/*
 * Creates owner-only folders and files under the application's data root. ensurePrivateDirectory
 * creates missing ancestors first, each with mode 0700, and syncs each parent.
 * writePrivateFileAtomically uses it for the target's folder, writes a temporary beside the
 * target, renames it over the target, restricts it to 0600 and syncs the folder.
 */
#include "core/foundation/PrivateFiles.h"

#include "core/foundation/FileWriting.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane {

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
    // Recursion stops at the root, whose parent path is itself.
    if (parent != clean && !QFileInfo(parent).isDir()) {
        if (auto made = ensurePrivateDirectory(parent); !made)
            return made;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) != 0) {
        // A folder made by another process between the check and mkdir counts as success.
        if (errno == EEXIST)
            return {};
        return std::unexpected(systemErrorText(QStringLiteral("Could not create %1").arg(clean), errno));
    }
    // The new folder's name is durable only once its parent is on disk.
    if (!syncFolder(parent))
        return std::unexpected(systemErrorText(QStringLiteral("Could not synchronise %1").arg(parent), errno));
    return {};
}

std::expected<void, QString> writePrivateFileAtomically(const QString &path, QByteArrayView data)
{
    const QFileInfo target(path);
    if (auto folder = ensurePrivateDirectory(target.path()); !folder)
        return folder;

    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    const auto temporary = writeTemporaryBeside(path, data, ".tmp-");
    if (!temporary)
        return std::unexpected(systemErrorText(QStringLiteral("Could not write %1").arg(path), temporary.error()));
    // rename replaces any existing file in one step, so readers see either the old content or the
    // new, never a partial write.
    if (::rename(temporary->constData(), finalName.constData()) != 0) {
        // errno is saved before unlink can change it.
        const int error = errno;
        ::unlink(temporary->constData());
        return std::unexpected(systemErrorText(QStringLiteral("Could not write %1").arg(path), error));
    }
    ::chmod(finalName.constData(), 0600);
    // The rename is durable only once the folder is on disk.
    if (!syncFolder(target.absolutePath()))
        return std::unexpected(
            systemErrorText(QStringLiteral("Could not synchronise %1").arg(target.absolutePath()), errno));
    return {};
}

} // namespace brivane
