/*
 * Loads the workspace, preferring the current file and otherwise adopting the legacy one.
 * readWorkspace reads, parses and decodes a file and keeps its raw bytes. read() writes those
 * bytes to the destination only after the legacy file has decoded.
 */
#include "app/account/WorkspaceMigration.h"

#include "core/foundation/ExclusiveFiles.h"
#include "core/foundation/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

namespace brivane {

namespace {

struct ReadFile {
    QByteArray bytes;
    Workspace workspace;
};

std::expected<ReadFile, AppError> readWorkspace(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AppError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    ReadFile read;
    read.bytes = file.readAll();
    // readAll() gives no failure by itself, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(AppError {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())});
    auto json = parseJson(read.bytes);
    if (!json)
        return std::unexpected(AppError {json.error().description()});
    auto workspace = Workspace::fromJson(*json);
    if (!workspace)
        return std::unexpected(AppError {workspace.error().description()});
    read.workspace = std::move(*workspace);
    return read;
}

} // namespace

std::expected<std::optional<Workspace>, AppError> WorkspaceMigration::read(
    const QString &destination, const QString &legacy)
{
    // An existing destination is used even when a legacy file exists too, and its read errors are
    // returned with no fallback.
    if (QFileInfo::exists(destination)) {
        auto current = readWorkspace(destination);
        if (!current)
            return std::unexpected(current.error());
        return std::move(current->workspace);
    }
    // When neither file exists, the result is success with no workspace.
    if (!QFileInfo::exists(legacy))
        return std::optional<Workspace> {};

    auto old = readWorkspace(legacy);
    if (!old)
        return std::unexpected(old.error());
    if (auto folder = ensurePrivateDirectory(QFileInfo(destination).path()); !folder)
        return std::unexpected(AppError {folder.error()});
    // Exclusive creation fails when a file has appeared at the destination since the existence
    // check, and that failure is returned.
    if (auto copied = createPrivateFileExclusively(destination, old->bytes); !copied)
        return std::unexpected(AppError {copied.error()});
    return std::move(old->workspace);
}

} // namespace brivane
