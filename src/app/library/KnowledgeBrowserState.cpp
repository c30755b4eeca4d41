/*
 * Holds the knowledge page's navigation and editing state and derives every displayed value on
 * demand from the knowledge list and the library structure. Inputs arrive through the setters.
 * Edits copy the list, change the copy and pass it through `assignKnowledge`, which sends it to
 * the `setKnowledge` hook before storing it and dropping the search index. Navigation changes go
 * through private setters that call `navigate` only when a value actually changes. The hooks also
 * supply saving, syncing, remembered-section storage and id creation. A reorder is split into
 * `beginReorder` and `finishReorder` around a save performed by the caller.
 */
#include "app/library/KnowledgeBrowserState.h"

#include "core/foundation/Uuid.h"
#include "core/library/KnowledgeSearch.h"

#include <QStringList>

namespace brivane {

KnowledgeBrowserState::KnowledgeBrowserState(KnowledgeBrowserHooks hooks)
    : m_hooks(std::move(hooks))
{
    // A missing id maker falls back to `newUuid`, so `add` and the folder edits can always mint
    // ids.
    if (!m_hooks.makeId)
        m_hooks.makeId = &newUuid;
}

void KnowledgeBrowserState::setKnowledge(const QList<KnowledgeItem> &knowledge)
{
    // An equal list is a no-op: no index reset and no save. `assignKnowledge` relies on this too.
    if (knowledge == m_knowledge)
        return;
    m_knowledge = knowledge;
    m_searchIndex.reset();
    m_hooks.scheduleSave();
}

void KnowledgeBrowserState::setStructure(const std::optional<LibraryStructure> &structure)
{
    // A new structure changes filing and ordering, so the search index is dropped; no save is
    // scheduled.
    if (structure == m_structure)
        return;
    m_structure = structure;
    m_searchIndex.reset();
}

void KnowledgeBrowserState::setCanAccessWorkspace(bool canAccess)
{
    m_canAccessWorkspace = canAccess;
}

void KnowledgeBrowserState::setUser(const std::optional<QUuid> &user)
{
    // Only a real change of user resets the page. The selection, the archive flag and the import
    // owner are left as they are.
    if (user == m_user)
        return;
    m_user = user;
    setEditingID(std::nullopt);
    m_expanded.clear();
    m_importingResume = false;
    setLocation(std::nullopt);
    m_query.clear();
    m_folderEdit.reset();
    setShowingUnfiled(false);
    m_reordering = false;
    m_orderMessage.clear();
}

void KnowledgeBrowserState::setSelected(const std::optional<QUuid> &selected)
{
    const bool changed = selected != m_selected;
    m_selected = selected;
    // The editor closes when the selection moves to a different entry, unless that entry is the
    // one being edited. `add` sets the editing id first for this reason.
    if (changed && selected != m_editingID)
        setEditingID(std::nullopt);
}

LibraryStructure KnowledgeBrowserState::structure() const
{
    return m_structure.value_or(LibraryStructure {});
}

bool KnowledgeBrowserState::canReorder() const
{
    // Requires workspace access, a structure with an entry order, and no reorder save in flight.
    return m_canAccessWorkspace && m_structure && m_structure->entry_order && !m_reordering;
}

QString KnowledgeBrowserState::locationKey() const
{
    // One key per signed-in user in uppercase UUID form, and one shared "guest" key when signed
    // out.
    return QStringLiteral("brivane.library.location.") + (m_user ? uuidUpper(*m_user) : QStringLiteral("guest"));
}

std::optional<LibraryCollection> KnowledgeBrowserState::collection() const
{
    if (!m_location || !m_structure)
        return std::nullopt;
    // A location naming a collection that no longer exists yields none, so `page()` falls through
    // to the later pages.
    for (const LibraryCollection &c : m_structure->collections) {
        if (c.id == *m_location)
            return c;
    }
    return std::nullopt;
}

QList<KnowledgeItem> KnowledgeBrowserState::unfiled() const
{
    const LibraryStructure s = structure();
    QList<KnowledgeItem> out;
    for (const KnowledgeItem &item : m_knowledge) {
        // An entry whose section does not map to a browsing section is unfiled. The result follows
        // the structure's ordering.
        if (!s.browsingSection(item.sectionID))
            out.append(item);
    }
    return s.ordered(out);
}

QList<KnowledgeItem> KnowledgeBrowserState::entries(const QUuid &section) const
{
    const LibraryStructure s = structure();
    QList<KnowledgeItem> out;
    for (const KnowledgeItem &item : m_knowledge) {
        if (s.browsingSection(item.sectionID) == section)
            out.append(item);
    }
    return s.ordered(out);
}

QList<KnowledgeItem> KnowledgeBrowserState::searchResults() const
{
    // A blank trimmed query returns no results without building the index. The index is built
    // lazily from the current list and structure, and reused until an input changes.
    if (KnowledgeSearch::trimmedQuery(m_query).isEmpty())
        return {};
    if (!m_searchIndex)
        m_searchIndex.emplace(m_knowledge, structure());
    return m_searchIndex->results(m_query);
}

std::optional<KnowledgeItem> KnowledgeBrowserState::entry(const QUuid &id) const
{
    for (const KnowledgeItem &item : m_knowledge) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

KnowledgeBrowserState::Page KnowledgeBrowserState::page() const
{
    // Priority: a selection wins. A selected id missing from the list gives `waiting`. Then come
    // the archive, an open collection, the inbox, and finally the bookshelf or search results,
    // depending on the query.
    if (m_selected) {
        if (!entry(*m_selected))
            return Page::waiting;
        return m_editingID == m_selected ? Page::editor : Page::reader;
    }
    if (m_showingArchive)
        return Page::archive;
    if (collection())
        return Page::collection;
    if (m_showingUnfiled)
        return Page::inbox;
    return KnowledgeSearch::trimmedQuery(m_query).isEmpty() ? Page::bookshelf : Page::searchResults;
}

bool KnowledgeBrowserState::showsFooter() const
{
    switch (page()) {
    case Page::collection:
    case Page::inbox:
    case Page::bookshelf:
    case Page::searchResults:
        return true;
    default:
        return false;
    }
}

bool KnowledgeBrowserState::showsOrderMessage() const
{
    return showsFooter() && !m_orderMessage.isEmpty();
}

QList<LibrarySection> KnowledgeBrowserState::sections(const QUuid &collection) const
{
    QList<LibrarySection> out;
    if (!m_structure)
        return out;
    for (const LibrarySection &section : m_structure->sections) {
        if (section.collection_id == collection)
            out.append(section);
    }
    return out;
}

qsizetype KnowledgeBrowserState::entryCount(const QUuid &collection) const
{
    qsizetype count = 0;
    // Counts filed entries across all of the collection's sections; each `entries` call scans the
    // whole list.
    for (const LibrarySection &section : sections(collection))
        count += entries(section.id).size();
    return count;
}

QString KnowledgeBrowserState::cardSummary(const LibraryCollection &collection) const
{
    QStringList titles;
    for (const LibrarySection &section : sections(collection.id))
        titles.append(section.title);
    return titles.join(QStringLiteral(" · "));
}

QString KnowledgeBrowserState::cardFooter(const LibraryCollection &collection) const
{
    return collectionSubtitle(collection) + QStringLiteral("  →");
}

QString KnowledgeBrowserState::collectionSubtitle(const LibraryCollection &collection) const
{
    // Example: "3 sections · 12 entries".
    return QString::number(sections(collection.id).size()) + QStringLiteral(" sections · ")
        + QString::number(entryCount(collection.id)) + QStringLiteral(" entries");
}

bool KnowledgeBrowserState::showsInboxCard() const
{
    return !unfiled().isEmpty();
}

QString KnowledgeBrowserState::inboxCardFooter() const
{
    return QString::number(unfiled().size()) + QStringLiteral(" entries  →");
}

bool KnowledgeBrowserState::showsEmptyShelf() const
{
    return structure().collections.isEmpty() && unfiled().isEmpty();
}

QString KnowledgeBrowserState::sectionNumber(qsizetype index)
{
    // One-based and zero-padded to two digits: index 0 gives "01", 11 gives "12", and 99 gives
    // "100".
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString KnowledgeBrowserState::sectionCountLine(const QUuid &section) const
{
    return QStringLiteral("SECTION · ") + QString::number(entries(section).size()) + QStringLiteral(" ENTRIES");
}

bool KnowledgeBrowserState::rowsReorderable(const QList<KnowledgeItem> &items, bool sortable) const
{
    if (!sortable || !canReorder())
        return false;
    // `canReorder` has just confirmed the structure and its entry order exist. An empty list of
    // rows passes.
    const QList<QUuid> &order = *m_structure->entry_order;
    for (const KnowledgeItem &item : items) {
        if (!order.contains(item.id))
            return false;
    }
    return true;
}

QString KnowledgeBrowserState::backLinkLabel() const
{
    const std::optional<LibraryCollection> open = collection();
    // Outside a collection, the link leads back to the top knowledge page.
    return open ? QStringLiteral("← ") + open->title : QStringLiteral("← Knowledge");
}

void KnowledgeBrowserState::setQuery(const QString &query)
{
    m_query = query;
}

void KnowledgeBrowserState::setPreparationExpanded(bool expanded)
{
    m_preparationExpanded = expanded;
}

void KnowledgeBrowserState::openCollection(const QUuid &collection)
{
    setLocation(collection);
}

void KnowledgeBrowserState::openInbox()
{
    setShowingUnfiled(true);
}

void KnowledgeBrowserState::openArchive()
{
    setShowingArchive(true);
}

void KnowledgeBrowserState::leaveArchive()
{
    setShowingArchive(false);
}

void KnowledgeBrowserState::leaveInbox()
{
    setShowingUnfiled(false);
}

void KnowledgeBrowserState::leaveCollection()
{
    setLocation(std::nullopt);
    // Leaving a collection also clears the search, so the page returns to the bookshelf.
    m_query.clear();
}

void KnowledgeBrowserState::setExpanded(const QUuid &entry, bool expanded)
{
    if (expanded)
        m_expanded.insert(entry);
    else
        m_expanded.remove(entry);
}

void KnowledgeBrowserState::openDetails(const QUuid &entry)
{
    // The editing id is cleared first, so an entry being edited reopens in the reader.
    setEditingID(std::nullopt);
    setSelected(entry);
}

void KnowledgeBrowserState::leaveEntry()
{
    setSelected(std::nullopt);
}

void KnowledgeBrowserState::edit(const QUuid &entry)
{
    setEditingID(entry);
}

void KnowledgeBrowserState::add(const std::optional<QUuid> &section)
{
    KnowledgeItem item;
    item.id = m_hooks.makeId();
    item.title = QStringLiteral("Untitled experience");
    item.selected = true;
    // Filing priority: the given section, then the remembered one (only while it still exists in
    // the structure), then the structure's browsing section for no section.
    if (section)
        item.sectionID = section;
    else if (const std::optional<QUuid> remembered = rememberedSection())
        item.sectionID = remembered;
    else
        item.sectionID = structure().browsingSection(std::nullopt);
    // The editing id is set before the selection, so `setSelected` keeps the editor open and the
    // page becomes `editor`.
    QList<KnowledgeItem> knowledge = m_knowledge;
    knowledge.append(item);
    assignKnowledge(knowledge);
    setEditingID(item.id);
    setSelected(item.id);
    m_hooks.scheduleSave();
}

void KnowledgeBrowserState::write(const KnowledgeItem &item)
{
    QList<KnowledgeItem> knowledge = m_knowledge;
    // Only the first entry with the id is replaced. No save is scheduled here; `saveEntry` does
    // that.
    for (KnowledgeItem &existing : knowledge) {
        if (existing.id == item.id) {
            existing = item;
            assignKnowledge(knowledge);
            return;
        }
    }
}

void KnowledgeBrowserState::moveTo(const QUuid &entry, const std::optional<QUuid> &section)
{
    std::optional<KnowledgeItem> item = this->entry(entry);
    if (!item)
        return;
    // No section unfiles the entry; only a real section is remembered.
    item->sectionID = section;
    write(*item);
    if (section)
        rememberSection(*section);
}

void KnowledgeBrowserState::saveEntry()
{
    m_hooks.scheduleSave();
    m_hooks.requestSync();
    setEditingID(std::nullopt);
}

void KnowledgeBrowserState::archive(const QUuid &entry)
{
    // Editor and selection are cleared before removal. An unknown id leaves the list unchanged,
    // yet the hook still receives it and a save is still scheduled.
    setEditingID(std::nullopt);
    setSelected(std::nullopt);
    QList<KnowledgeItem> knowledge = m_knowledge;
    knowledge.removeIf([&](const KnowledgeItem &item) { return item.id == entry; });
    assignKnowledge(knowledge);
    m_hooks.scheduleSave();
}

void KnowledgeBrowserState::setFolderEdit(const std::optional<FolderEdit> &edit)
{
    m_folderEdit = edit;
}

void KnowledgeBrowserState::newCollection()
{
    // Folder edits take the id maker to mint ids for the nodes they create.
    m_folderEdit = FolderEdit::newCollection(m_hooks.makeId);
}

void KnowledgeBrowserState::renameCollection(const LibraryCollection &collection)
{
    m_folderEdit = FolderEdit::renameCollection(collection, m_hooks.makeId);
}

void KnowledgeBrowserState::newSection(const QUuid &collection)
{
    m_folderEdit = FolderEdit::newSection(collection, m_hooks.makeId);
}

void KnowledgeBrowserState::renameSection(const LibrarySection &section)
{
    m_folderEdit = FolderEdit::renameSection(section, section.collection_id, m_hooks.makeId);
}

void KnowledgeBrowserState::folderSaved(const FolderEdit &edit, const QUuid &node)
{
    // After a section save, the page shows the parent collection; after a collection save, it
    // shows that collection. A newly created section, one with no version, also receives the
    // selected entry, which is filed there and remembered.
    const bool section = edit.type == u"section";
    setLocation(section ? edit.parent : std::optional<QUuid>(node));
    if (section && !edit.version && m_selected) {
        if (std::optional<KnowledgeItem> item = entry(*m_selected)) {
            item->sectionID = node;
            write(*item);
            rememberSection(node);
        }
    }
}

void KnowledgeBrowserState::startResumeImport()
{
    // Records who started the import, so that `resumeSaved` drops a result arriving after a change
    // of user.
    m_importOwner = m_user;
    m_importingResume = true;
}

void KnowledgeBrowserState::endResumeImport()
{
    m_importingResume = false;
}

void KnowledgeBrowserState::resumeSaved(KnowledgeItem item)
{
    // A dropped result leaves the list untouched. Otherwise the entry is filed in the structure's
    // default section for it and selected, and the editing id is left unchanged.
    if (m_user != m_importOwner || !m_canAccessWorkspace)
        return;
    item.sectionID = structure().defaultSection(item);
    QList<KnowledgeItem> knowledge = m_knowledge;
    knowledge.append(item);
    assignKnowledge(knowledge);
    setSelected(item.id);
    m_hooks.scheduleSave();
}

std::optional<KnowledgeBrowserState::ReorderRequest> KnowledgeBrowserState::beginReorder(
    const QString &type, const std::optional<QUuid> &parent, const QList<QUuid> &ids, const QList<QUuid> &expected)
{
    // Refuses without workspace access, without an entry order, while a save is in flight, or when
    // the new order equals the expected one. Otherwise it marks the save in progress and stamps
    // the request with the current user.
    if (!m_canAccessWorkspace || !m_structure || !m_structure->entry_order || m_reordering || ids == expected)
        return std::nullopt;
    m_reordering = true;
    m_orderMessage = QString::fromUtf16(savingOrderText);
    return ReorderRequest {type, parent, ids, expected, m_user};
}

void KnowledgeBrowserState::finishReorder(const ReorderRequest &request, bool saved)
{
    // A result for an earlier user is ignored. `setUser` has already cleared the reorder flag and
    // the message. A failure also asks for a sync.
    if (request.user != m_user)
        return;
    if (saved) {
        m_orderMessage = QString::fromUtf16(orderSavedText);
    } else {
        m_orderMessage = QString::fromUtf16(orderFailedText);
        m_hooks.requestSync();
    }
    m_reordering = false;
}

void KnowledgeBrowserState::assignKnowledge(const QList<KnowledgeItem> &knowledge)
{
    // The hook receives the list first; the local `setKnowledge` then schedules a save only if the
    // list actually changed.
    m_hooks.setKnowledge(knowledge);
    setKnowledge(knowledge);
}

void KnowledgeBrowserState::setEditingID(const std::optional<QUuid> &id)
{
    // Each private setter calls `navigate` only on a real change, so repeated calls stay quiet.
    if (id == m_editingID)
        return;
    m_editingID = id;
    m_hooks.navigate();
}

void KnowledgeBrowserState::setLocation(const std::optional<QUuid> &location)
{
    if (location == m_location)
        return;
    m_location = location;
    m_hooks.navigate();
}

void KnowledgeBrowserState::setShowingArchive(bool showing)
{
    if (showing == m_showingArchive)
        return;
    m_showingArchive = showing;
    m_hooks.navigate();
}

void KnowledgeBrowserState::setShowingUnfiled(bool showing)
{
    if (showing == m_showingUnfiled)
        return;
    m_showingUnfiled = showing;
    m_hooks.navigate();
}

void KnowledgeBrowserState::rememberSection(const QUuid &section)
{
    m_hooks.writeLocation(locationKey(), uuidUpper(section));
}

std::optional<QUuid> KnowledgeBrowserState::rememberedSection() const
{
    // The stored text must parse as a UUID and still name a section of the current structure;
    // otherwise no section is remembered.
    const std::optional<QString> stored = m_hooks.readLocation(locationKey());
    if (!stored)
        return std::nullopt;
    const std::optional<QUuid> id = parseUuid(*stored);
    if (!id || !m_structure)
        return std::nullopt;
    for (const LibrarySection &section : m_structure->sections) {
        if (section.id == *id)
            return id;
    }
    return std::nullopt;
}

} // namespace brivane
