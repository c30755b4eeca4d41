/*
 * Loads and saves the workspace file in the application data folder. Loading passes both the
 * current path and the legacy path to WorkspaceMigration::read, then applies the two settings
 * migrations and rewrites the file when either of them changed anything.
 */
#include "app/account/LocalStorage.h"

#include "app/account/WorkspaceMigration.h"
#include "core/foundation/PrivateFiles.h"

#include <QFileInfo>

namespace brivane {

QString LocalStorage::workspacePath()
{
    return applicationDataRoot() + QStringLiteral("/workspace.json");
}

QString LocalStorage::legacyWorkspacePath()
{
    // path() of the data root is its parent folder, so the legacy file sits in a sibling folder
    // next to the data root.
    return QFileInfo(applicationDataRoot()).path() + QStringLiteral("/Lumacrest/workspace.json");
}

std::expected<Workspace, AppError> LocalStorage::load()
{
    auto read = WorkspaceMigration::read(workspacePath(), legacyWorkspacePath());
    if (!read)
        return std::unexpected(read.error());
    // A successful read that found no workspace yields the default workspace.
    if (!*read)
        return Workspace {};

    Workspace workspace = std::move(**read);
    const bool modelChanged = workspace.settings.migrateModelPreference();
    // Both migrations are called before they are combined, so the second still runs when the first
    // reports a change; a failed rewrite fails the whole load.
    const bool displayChanged = workspace.settings.migrateDisplayPreference();
    if (modelChanged || displayChanged) {
        if (auto saved = save(workspace.settings, workspace.knowledge); !saved)
            return std::unexpected(saved.error());
    }
    return workspace;
}

std::expected<void, AppError> LocalStorage::save(const Settings &settings, const QList<KnowledgeItem> &knowledge)
{
    // The data folder is created first, because on a first save it may not exist yet.
    if (auto folder = ensurePrivateDirectory(applicationDataRoot()); !folder)
        return std::unexpected(AppError {folder.error()});
    const auto bytes = encodeJson(Workspace {settings, knowledge}.toJson());
    if (!bytes)
        return std::unexpected(AppError {bytes.error().description()});
    if (auto written = writePrivateFileAtomically(workspacePath(), *bytes); !written)
        return std::unexpected(AppError {written.error()});
    return {};
}

} // namespace brivane
