#pragma once

#include "core/library/FolderEdit.h"
#include "core/library/KnowledgeSearchIndex.h"
#include "core/library/LibraryStructure.h"
#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace brivane {

// What the knowledge browser asks of its surroundings. The knowledge list is assigned
// whole through `setKnowledge` (the session model's change handling passes it on to the
// account); `readLocation` / `writeLocation` reach the user defaults.
struct KnowledgeBrowserHooks {
    std::function<void()> navigate = [] {};
    std::function<void(const QList<KnowledgeItem> &)> setKnowledge = [](const QList<KnowledgeItem> &) {};
    std::function<void()> scheduleSave = [] {};
    std::function<void()> requestSync = [] {};
    std::function<std::optional<QString>(const QString &key)> readLocation
        = [](const QString &) { return std::optional<QString>(); };
    std::function<void(const QString &key, const QString &value)> writeLocation
        = [](const QString &, const QString &) {};
    std::function<QUuid()> makeId;
};

// The state behind the knowledge page: which page is open, the search, expanded rows, the
// folder edit and the reorder save, with every value the page derives from the knowledge
// list and the account's library structure. Nothing is cached: every derived value is
// computed from the current inputs. GUI thread only; holds no widgets.
class KnowledgeBrowserState
{
public:
    enum class Page { waiting, editor, reader, archive, collection, inbox, bookshelf, searchResults };

    // One reorder save as the account is to receive it, with the user it was started for.
    struct ReorderRequest {
        QString type;
        std::optional<QUuid> parent;
        QList<QUuid> ids;
        QList<QUuid> expected;
        std::optional<QUuid> user;
    };

    explicit KnowledgeBrowserState(KnowledgeBrowserHooks hooks);

    // Inputs, mirrored from the session model and the account.
    void setKnowledge(const QList<KnowledgeItem> &knowledge);
    void setStructure(const std::optional<LibraryStructure> &structure);
    void setCanAccessWorkspace(bool canAccess);
    // A change of the user's id resets the browser.
    void setUser(const std::optional<QUuid> &user);
    // The workspace window's binding.
    void setSelected(const std::optional<QUuid> &selected);

    [[nodiscard]] const QList<KnowledgeItem> &knowledge() const { return m_knowledge; }
    [[nodiscard]] const std::optional<QUuid> &user() const { return m_user; }
    [[nodiscard]] const std::optional<QUuid> &selected() const { return m_selected; }
    [[nodiscard]] bool showingArchive() const { return m_showingArchive; }
    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] const std::optional<QUuid> &editingID() const { return m_editingID; }
    [[nodiscard]] const QSet<QUuid> &expandedEntries() const { return m_expanded; }
    [[nodiscard]] const std::optional<QUuid> &location() const { return m_location; }
    [[nodiscard]] bool showingUnfiled() const { return m_showingUnfiled; }
    [[nodiscard]] const std::optional<FolderEdit> &folderEdit() const { return m_folderEdit; }
    [[nodiscard]] bool preparationExpanded() const { return m_preparationExpanded; }
    [[nodiscard]] bool reordering() const { return m_reordering; }
    [[nodiscard]] const QString &orderMessage() const { return m_orderMessage; }
    [[nodiscard]] bool importingResume() const { return m_importingResume; }
    [[nodiscard]] const std::optional<QUuid> &importOwner() const { return m_importOwner; }

    // Derived values.
    // The replica's structure, or an empty one.
    [[nodiscard]] LibraryStructure structure() const;
    [[nodiscard]] bool canReorder() const;
    [[nodiscard]] QString locationKey() const;
    [[nodiscard]] std::optional<LibraryCollection> collection() const;
    [[nodiscard]] QList<KnowledgeItem> unfiled() const;
    [[nodiscard]] QList<KnowledgeItem> entries(const QUuid &section) const;
    [[nodiscard]] QList<KnowledgeItem> searchResults() const;
    [[nodiscard]] std::optional<KnowledgeItem> entry(const QUuid &id) const;
    [[nodiscard]] Page page() const;
    // The order message row and the footer belong to the browsing pages only.
    [[nodiscard]] bool showsFooter() const;
    [[nodiscard]] bool showsOrderMessage() const;

    // The bookshelf and the collection page.
    [[nodiscard]] QList<LibrarySection> sections(const QUuid &collection) const;
    [[nodiscard]] qsizetype entryCount(const QUuid &collection) const;
    [[nodiscard]] QString cardSummary(const LibraryCollection &collection) const;
    [[nodiscard]] QString cardFooter(const LibraryCollection &collection) const;
    [[nodiscard]] QString collectionSubtitle(const LibraryCollection &collection) const;
    [[nodiscard]] bool showsInboxCard() const;
    [[nodiscard]] QString inboxCardFooter() const;
    [[nodiscard]] bool showsEmptyShelf() const;
    [[nodiscard]] static QString sectionNumber(qsizetype index);
    [[nodiscard]] QString sectionCountLine(const QUuid &section) const;
    // Whether a set of rows offers reordering: sortable, allowed now, and every entry listed
    // in the structure's entry order.
    [[nodiscard]] bool rowsReorderable(const QList<KnowledgeItem> &items, bool sortable) const;
    // The reader's and editor's back link.
    [[nodiscard]] QString backLinkLabel() const;

    // Navigation.
    void setQuery(const QString &query);
    void setPreparationExpanded(bool expanded);
    void openCollection(const QUuid &collection);
    void openInbox();
    void openArchive();
    void leaveArchive();
    void leaveInbox();
    void leaveCollection();
    void setExpanded(const QUuid &entry, bool expanded);
    void openDetails(const QUuid &entry);
    void leaveEntry();
    void edit(const QUuid &entry);

    // Entries.
    // A blank entry, filed in `section`, the remembered section or the default one, opened
    // in the editor.
    void add(const std::optional<QUuid> &section);
    // The editor's live binding: replaces the entry with the same id; dropped when none has it.
    void write(const KnowledgeItem &item);
    // The "Move to" picker: files the entry and remembers a chosen section.
    void moveTo(const QUuid &entry, const std::optional<QUuid> &section);
    void saveEntry();
    void archive(const QUuid &entry);

    // Folders and resume import.
    void setFolderEdit(const std::optional<FolderEdit> &edit);
    void newCollection();
    void renameCollection(const LibraryCollection &collection);
    void newSection(const QUuid &collection);
    void renameSection(const LibrarySection &section);
    void folderSaved(const FolderEdit &edit, const QUuid &node);
    void startResumeImport();
    void endResumeImport();
    void resumeSaved(KnowledgeItem item);

    // Reorder save. None when nothing is to be sent; otherwise the browser is saving.
    [[nodiscard]] std::optional<ReorderRequest> beginReorder(
        const QString &type, const std::optional<QUuid> &parent, const QList<QUuid> &ids, const QList<QUuid> &expected);
    // Applies the outcome unless another user is signed in by now.
    void finishReorder(const ReorderRequest &request, bool saved);

    static constexpr auto savingOrderText = u"Saving order…";
    static constexpr auto orderSavedText = u"Order saved.";
    static constexpr auto orderFailedText = u"Order was not saved. Sync your library and try again.";

private:
    void assignKnowledge(const QList<KnowledgeItem> &knowledge);
    void setEditingID(const std::optional<QUuid> &id);
    void setLocation(const std::optional<QUuid> &location);
    void setShowingArchive(bool showing);
    void setShowingUnfiled(bool showing);
    void rememberSection(const QUuid &section);
    [[nodiscard]] std::optional<QUuid> rememberedSection() const;

    KnowledgeBrowserHooks m_hooks;
    QList<KnowledgeItem> m_knowledge;
    std::optional<LibraryStructure> m_structure;
    bool m_canAccessWorkspace = false;
    std::optional<QUuid> m_user;
    std::optional<QUuid> m_selected;

    bool m_showingArchive = false;
    QString m_query;
    std::optional<QUuid> m_editingID;
    QSet<QUuid> m_expanded;
    std::optional<QUuid> m_location;
    bool m_showingUnfiled = false;
    std::optional<FolderEdit> m_folderEdit;
    bool m_preparationExpanded = false;
    bool m_reordering = false;
    QString m_orderMessage;
    bool m_importingResume = false;
    std::optional<QUuid> m_importOwner;
    // The search's folded texts, built on the first search after the list or the structure
    // changed.
    mutable std::optional<KnowledgeSearchIndex> m_searchIndex;
};

} // namespace brivane
