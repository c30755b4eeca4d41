#pragma once

#include "core/library/LibraryStructure.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace brivane {

// One create-or-rename request for a library folder, and the rules of the sheet that
// carries it out.
struct FolderEdit {
    QUuid id; // identity of the request; new for every edit
    QString type; // "collection" or "section"
    QUuid nodeID;
    QString title;
    std::optional<QUuid> parent;
    std::optional<QString> version;

    bool operator==(const FolderEdit &) const = default;

    [[nodiscard]] static FolderEdit newCollection(const std::function<QUuid()> &makeId);
    [[nodiscard]] static FolderEdit renameCollection(const LibraryCollection &collection, const std::function<QUuid()> &makeId);
    [[nodiscard]] static FolderEdit newSection(const QUuid &collection, const std::function<QUuid()> &makeId);
    [[nodiscard]] static FolderEdit renameSection(
        const LibrarySection &section, const QUuid &collection, const std::function<QUuid()> &makeId);

    static constexpr qsizetype maxNameLength = 100;

    // "New collection", "Rename section", …: by `version` alone.
    [[nodiscard]] QString sheetTitle() const;
    // The name is not blank and, as typed, at most 100 characters.
    [[nodiscard]] static bool canSave(const QString &name, bool saving);
    // What is sent: the name without white space and newlines at either end.
    [[nodiscard]] static QString savedName(const QString &name);
    [[nodiscard]] static QString failureText();
};

} // namespace brivane
