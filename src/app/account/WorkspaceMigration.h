#pragma once

#include "app/account/AppError.h"
#include "app/account/Workspace.h"

#include <QString>

#include <expected>
#include <optional>

namespace brivane {

// Reads the workspace file, carrying over the file of the product's earlier name when
// there is none yet.
namespace WorkspaceMigration {

// The workspace at `destination`; else the one at `legacy`, whose bytes are first copied
// unchanged to `destination` (never replacing a file that appeared meanwhile); else none.
// A file that cannot be read or decoded fails before anything is written.
[[nodiscard]] std::expected<std::optional<Workspace>, AppError> read(const QString &destination, const QString &legacy);

} // namespace WorkspaceMigration

} // namespace brivane
