/*
 * Builds the create and rename requests for library folders and holds the save rules of the folder
 * sheet. A create request calls makeId twice, once for the request and once for the new node, and
 * leaves version empty. A rename request reuses the node's id and title and takes its updated_at
 * as version, which sheetTitle reads to choose between "New" and "Rename".
 */
#include "core/library/FolderEdit.h"

#include "core/foundation/TextUnits.h"

namespace brivane {

FolderEdit FolderEdit::newCollection(const std::function<QUuid()> &makeId)
{
    // makeId runs twice, first for the request and then for the new collection; no parent and no
    // version mark a creation.
    return {makeId(), QStringLiteral("collection"), makeId(), {}, std::nullopt, std::nullopt};
}

FolderEdit FolderEdit::renameCollection(const LibraryCollection &collection, const std::function<QUuid()> &makeId)
{
    // The collection's updated_at becomes version, so sheetTitle reads "Rename collection".
    return {makeId(), QStringLiteral("collection"), collection.id, collection.title, std::nullopt, collection.updated_at};
}

FolderEdit FolderEdit::newSection(const QUuid &collection, const std::function<QUuid()> &makeId)
{
    return {makeId(), QStringLiteral("section"), makeId(), {}, collection, std::nullopt};
}

FolderEdit FolderEdit::renameSection(
    const LibrarySection &section, const QUuid &collection, const std::function<QUuid()> &makeId)
{
    return {makeId(), QStringLiteral("section"), section.id, section.title, collection, section.updated_at};
}

QString FolderEdit::sheetTitle() const
{
    // For example, a set version with type "section" gives "Rename section".
    return (version ? QStringLiteral("Rename ") : QStringLiteral("New ")) + type;
}

bool FolderEdit::canSave(const QString &name, bool saving)
{
    // Blankness is judged on the trimmed name but length on the untrimmed text, so 99 characters
    // plus two trailing spaces cannot be saved.
    return !saving && !savedName(name).isEmpty() && graphemeCount(name) <= maxNameLength;
}

QString FolderEdit::savedName(const QString &name)
{
    return name.trimmed();
}

QString FolderEdit::failureText()
{
    return QStringLiteral(
        "Could not save this folder. Check your connection and use a unique name, then sync and retry.");
}

} // namespace brivane
