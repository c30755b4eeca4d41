#pragma once

#include "app/account/AppError.h"
#include "app/account/Workspace.h"

#include <QString>

#include <expected>

namespace brivane {

// The local workspace file "workspace.json" in the application's data folder.
namespace LocalStorage {

[[nodiscard]] QString workspacePath();
// The workspace file of the product's earlier name, beside the data folder.
[[nodiscard]] QString legacyWorkspacePath();

// The stored workspace after both one-time settings migrations (saved at once when
// either changed it), the default workspace when no file exists, or the failure. A
// failed load has written nothing.
[[nodiscard]] std::expected<Workspace, AppError> load();
// Replaces the workspace file atomically.
[[nodiscard]] std::expected<void, AppError> save(const Settings &settings, const QList<KnowledgeItem> &knowledge);

} // namespace LocalStorage

} // namespace brivane
