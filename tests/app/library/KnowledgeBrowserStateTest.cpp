/*
 * Tests KnowledgeBrowserState, the page, filing and reordering logic of the library browser, with
 * no widgets. The Browser fixture wires every hook to counters, records each knowledge list the
 * state assigns and keeps remembered locations in a QHash. One Career collection of three
 * sections, optionally joined by an Inbox collection with an Unsorted section, is the library each
 * test starts from. Against it, tests check where entries are placed, which page wins, where new
 * entries are filed, and how a change of account resets browsing and drops late replies.
 */
#include "app/library/KnowledgeBrowserState.h"

#include "core/foundation/Uuid.h"

#include "support/QtPrinters.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace brivane;
using Page = KnowledgeBrowserState::Page;

namespace knowledge_browser_state_test {

// Pads n to twelve decimal digits in the last UUID group, so id(900) ends in 000000000900; the
// value() call assumes parseUuid accepts the result.
QUuid id(int n)
{
    return parseUuid(QStringLiteral("0000000C-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

// Users use 900 and 901 and folders 50 to 63, kept apart from entry numbers 1 to 5, from made ids
// starting at 100 and from the unknown ids 66, 77, 78 and 99 used by the cases.
const QUuid userA = id(900);
const QUuid userB = id(901);
const QUuid career = id(50);
const QUuid inbox = id(51);
const QUuid leadership = id(60);
const QUuid execution = id(61);
const QUuid resumes = id(62);
const QUuid unsorted = id(63);

// With no section given the entry starts unfiled.
KnowledgeItem item(int n, std::optional<QUuid> section = std::nullopt)
{
    KnowledgeItem k;
    k.id = id(n);
    k.title = QStringLiteral("Entry %1").arg(n);
    k.sectionID = section;
    return k;
}

QList<QUuid> ids(const QList<KnowledgeItem> &items)
{
    QList<QUuid> out;
    for (const KnowledgeItem &k : items)
        out.append(k.id);
    return out;
}

// Per the tests, resumes are filed into Resumes, and with the inbox present new or misfiled
// entries land in Unsorted.
LibraryStructure structure(bool withInbox)
{
    LibraryStructure s;
    s.collections = {{career, QStringLiteral("Career"), QStringLiteral("career"), QStringLiteral("c1")}};
    s.sections = {
        {leadership, career, QStringLiteral("Leadership"), std::nullopt, QStringLiteral("s1")},
        {execution, career, QStringLiteral("Execution"), std::nullopt, QStringLiteral("s2")},
        {resumes, career, QStringLiteral("Resumes"), QStringLiteral("resumes"), QStringLiteral("s3")},
    };
    if (withInbox) {
        s.collections.append({inbox, QStringLiteral("Inbox"), QStringLiteral("inbox"), QStringLiteral("c2")});
        s.sections.append({unsorted, inbox, QStringLiteral("Unsorted"), QStringLiteral("unsorted"), QStringLiteral("s4")});
    }
    // entry_order is set but empty; the reorder test expects reordering to be allowed while the
    // rows are not reorderable.
    s.entry_order = QList<QUuid>{};
    return s;
}

// The browser with hooks that record what it asks of the session model, the account and
// the user defaults; the knowledge hook feeds the list back as the session model would.
struct Browser {
    int navigations = 0;
    int saves = 0;
    int syncs = 0;
    QList<QList<KnowledgeItem>> assigned;
    QHash<QString, QString> defaults;
    // makeId hands out id(100), id(101) and so on, so added entries never reuse an id below 100.
    int nextId = 100;
    KnowledgeBrowserState state{KnowledgeBrowserHooks{
        .navigate = [this] { ++navigations; },
        .setKnowledge = [this](const QList<KnowledgeItem> &list) { assigned.append(list); },
        .scheduleSave = [this] { ++saves; },
        .requestSync = [this] { ++syncs; },
        .readLocation = [this](const QString &key) -> std::optional<QString> {
            // A missing key returns nullopt rather than an empty string, so "nothing remembered"
            // stays distinct from a stored empty value.
            if (!defaults.contains(key))
                return std::nullopt;
            return defaults.value(key);
        },
        .writeLocation = [this](const QString &key, const QString &value) { defaults.insert(key, value); },
        .makeId = [this] { return id(nextId++); },
    }};

    // Sets user, workspace access (granted only when there is a user), structure and knowledge in
    // that order. It then zeroes navigations and saves so each test counts only its own calls;
    // syncs are not reset.
    Browser(QList<KnowledgeItem> knowledge, std::optional<LibraryStructure> s, std::optional<QUuid> user = userA)
    {
        state.setUser(user);
        state.setCanAccessWorkspace(user.has_value());
        state.setStructure(s);
        state.setKnowledge(knowledge);
        navigations = saves = 0;
    }
};

// Entry 3 points at a section that does not exist. Without an inbox it stays unfiled with entry 1;
// with an inbox both go to Unsorted, and the inbox card disappears. Without a structure even the
// Leadership entries are unfiled, and entry_order {4, 2} lists Leadership as 4 before 2.
TEST(KnowledgeBrowserStateTest, PlacesEntriesInSectionsInboxOrUnfiled)
{
    const QList<KnowledgeItem> knowledge{item(1), item(2, leadership), item(3, id(77)), item(4, leadership)};
    struct Case {
        const char *name;
        std::optional<LibraryStructure> structure;
        QList<QUuid> unfiled;
        QList<QUuid> leadershipEntries;
        QList<QUuid> unsortedEntries;
        bool inboxCard;
    };
    LibraryStructure ordered = structure(true);
    ordered.entry_order = QList<QUuid>{id(4), id(2)};
    const QList<Case> cases{
        {"no structure", std::nullopt, {id(1), id(2), id(3), id(4)}, {}, {}, true},
        {"no inbox", structure(false), {id(1), id(3)}, {id(2), id(4)}, {}, true},
        {"inbox with unsorted", structure(true), {}, {id(2), id(4)}, {id(1), id(3)}, false},
        {"entry order", ordered, {}, {id(4), id(2)}, {id(1), id(3)}, false},
    };
    for (const Case &c : cases) {
        Browser b(knowledge, c.structure);
        EXPECT_EQ(ids(b.state.unfiled()), c.unfiled) << c.name;
        EXPECT_EQ(ids(b.state.entries(leadership)), c.leadershipEntries) << c.name;
        EXPECT_EQ(ids(b.state.entries(unsorted)), c.unsortedEntries) << c.name;
        EXPECT_EQ(b.state.showsInboxCard(), c.inboxCard) << c.name;
    }
}

// Career has three sections and one filed entry, and entry 2 is the only unfiled one counted on
// the inbox card. sectionNumber shows a zero-based index plus one in at least two digits: 0 gives
// 01, 9 gives 10 and 99 gives 100.
TEST(KnowledgeBrowserStateTest, BookshelfAndCollectionTexts)
{
    Browser b({item(1, leadership), item(2)}, structure(false));
    const LibraryCollection c = b.state.structure().collections.first();
    EXPECT_EQ(b.state.cardSummary(c), QStringLiteral("Leadership · Execution · Resumes"));
    EXPECT_EQ(b.state.cardFooter(c), QStringLiteral("3 sections · 1 entries  →"));
    EXPECT_EQ(b.state.collectionSubtitle(c), QStringLiteral("3 sections · 1 entries"));
    EXPECT_EQ(b.state.inboxCardFooter(), QStringLiteral("1 entries  →"));
    EXPECT_EQ(b.state.sectionCountLine(execution), QStringLiteral("SECTION · 0 ENTRIES"));
    EXPECT_FALSE(b.state.showsEmptyShelf());
    EXPECT_EQ(KnowledgeBrowserState::sectionNumber(0), QStringLiteral("01"));
    EXPECT_EQ(KnowledgeBrowserState::sectionNumber(9), QStringLiteral("10"));
    EXPECT_EQ(KnowledgeBrowserState::sectionNumber(99), QStringLiteral("100"));

    // With no knowledge and no structure the bookshelf page shows the empty shelf, with the footer
    // and no order message.
    Browser empty({}, std::nullopt);
    EXPECT_TRUE(empty.state.showsEmptyShelf());
    EXPECT_EQ(empty.state.page(), Page::bookshelf);
    EXPECT_TRUE(empty.state.showsFooter());
    EXPECT_FALSE(empty.state.showsOrderMessage());
}

// Steps run in order on one state, checking the page, the number of navigate calls and the footer
// after each. A blank query stays on the bookshelf, and leaving the archive returns to search
// results. Selecting an unknown entry waits, and leaving a collection clears the query. Opening a
// vanished collection falls through to the inbox page. Opening details, choosing an entry and
// leaving an entry make no navigate call.
TEST(KnowledgeBrowserStateTest, PagePrecedenceAndNavigationCallbacks)
{
    Browser b({item(1, leadership), item(2)}, structure(false));
    struct Step {
        const char *name;
        std::function<void(KnowledgeBrowserState &)> act;
        Page page;
        int navigations;
        bool footer;
    };
    const QList<Step> steps{
        {"query of spaces", [](auto &s) { s.setQuery(QStringLiteral("  \n")); }, Page::bookshelf, 0, true},
        {"query", [](auto &s) { s.setQuery(QStringLiteral("entry 2")); }, Page::searchResults, 0, true},
        {"archive", [](auto &s) { s.openArchive(); }, Page::archive, 1, false},
        {"archive back keeps search", [](auto &s) { s.leaveArchive(); }, Page::searchResults, 1, true},
        {"collection", [](auto &s) { s.openCollection(career); }, Page::collection, 1, true},
        {"open details", [](auto &s) { s.openDetails(id(1)); }, Page::reader, 0, false},
        {"edit", [](auto &s) { s.edit(id(1)); }, Page::editor, 1, false},
        {"another entry drops editing", [](auto &s) { s.setSelected(id(2)); }, Page::reader, 1, false},
        {"unknown entry waits", [](auto &s) { s.setSelected(id(99)); }, Page::waiting, 0, false},
        {"back", [](auto &s) { s.leaveEntry(); }, Page::collection, 0, true},
        {"collection back clears search", [](auto &s) { s.leaveCollection(); }, Page::bookshelf, 1, true},
        {"inbox", [](auto &s) { s.openInbox(); }, Page::inbox, 1, true},
        {"vanished collection falls through", [](auto &s) { s.openCollection(id(66)); }, Page::inbox, 1, true},
    };
    for (const Step &step : steps) {
        const int before = b.navigations;
        step.act(b.state);
        EXPECT_EQ(b.state.page(), step.page) << step.name;
        EXPECT_EQ(b.navigations - before, step.navigations) << step.name;
        EXPECT_EQ(b.state.showsFooter(), step.footer) << step.name;
    }
    // The query set in the second step was cleared by leaving the collection.
    EXPECT_TRUE(b.state.query().isEmpty());
}

// A given section is used as it comes, even one missing from the structure. Otherwise the user's
// remembered section is used when it parses, in either case, and still exists; failing that the
// entry goes to Unsorted, and with no structure it stays unfiled. In every case add leaves the
// remembered value as it was.
TEST(KnowledgeBrowserStateTest, AddFilesTheBlankEntryAndOpensTheEditor)
{
    struct Case {
        const char *name;
        std::optional<LibraryStructure> structure;
        std::optional<QUuid> given;
        std::optional<QString> remembered;
        std::optional<QUuid> filed;
    };
    const QList<Case> cases{
        {"given section as it comes", structure(true), id(77), uuidUpper(leadership), id(77)},
        {"remembered section", structure(true), std::nullopt, uuidUpper(execution), execution},
        {"remembered lower case", structure(true), std::nullopt, uuidUpper(execution).toLower(), execution},
        {"remembered but deleted", structure(true), std::nullopt, uuidUpper(id(78)), unsorted},
        {"remembered garbage", structure(true), std::nullopt, QStringLiteral("nope"), unsorted},
        {"nothing remembered", structure(true), std::nullopt, std::nullopt, unsorted},
        {"no structure", std::nullopt, std::nullopt, uuidUpper(execution), std::nullopt},
    };
    for (const Case &c : cases) {
        Browser b({item(1)}, c.structure);
        // Locations are remembered per user, under this prefix followed by the user's upper-case
        // UUID.
        const QString key = QStringLiteral("brivane.library.location.") + uuidUpper(userA);
        if (c.remembered)
            b.defaults.insert(key, *c.remembered);
        b.state.add(c.given);
        ASSERT_EQ(b.assigned.size(), 1) << c.name;
        // The new entry is the last item of the single list add hands to setKnowledge.
        const KnowledgeItem added = b.assigned.first().last();
        EXPECT_EQ(added.title, QStringLiteral("Untitled experience")) << c.name;
        EXPECT_TRUE(added.selected) << c.name;
        EXPECT_EQ(added.category(), QStringLiteral("story")) << c.name;
        EXPECT_EQ(added.sectionID, c.filed) << c.name;
        EXPECT_EQ(b.state.page(), Page::editor) << c.name;
        EXPECT_EQ(b.navigations, 1) << c.name;
        EXPECT_GE(b.saves, 1) << c.name;
        EXPECT_EQ(b.defaults.value(key), c.remembered.value_or(QString())) << c.name; // left as it was
    }
}

// For userA the guest key and userB's key are ignored, so the first add falls back to Unsorted.
// After switching to userB its own remembered Execution is used, and with no user the guest key
// applies.
TEST(KnowledgeBrowserStateTest, RememberedSectionIsPerUser)
{
    Browser b({}, structure(true));
    b.defaults.insert(QStringLiteral("brivane.library.location.guest"), uuidUpper(leadership));
    b.defaults.insert(QStringLiteral("brivane.library.location.") + uuidUpper(userB), uuidUpper(execution));
    b.state.add(std::nullopt);
    EXPECT_EQ(b.state.knowledge().last().sectionID, unsorted);
    b.state.setUser(userB);
    b.state.add(std::nullopt);
    EXPECT_EQ(b.state.knowledge().last().sectionID, execution);
    b.state.setUser(std::nullopt);
    EXPECT_EQ(b.state.locationKey(), QStringLiteral("brivane.library.location.guest"));
}

TEST(KnowledgeBrowserStateTest, EditorWritesMovesSavesAndArchives)
{
    Browser b({item(1), item(2)}, structure(true));
    b.state.openCollection(career);
    b.state.openDetails(id(1));
    // The back link names the collection the entry was opened from.
    EXPECT_EQ(b.state.backLinkLabel(), QStringLiteral("← Career"));
    b.state.edit(id(1));

    KnowledgeItem changed = *b.state.entry(id(1));
    changed.title = QStringLiteral("Typed");
    b.state.write(changed);
    EXPECT_EQ(b.state.knowledge().first().title, QStringLiteral("Typed"));

    b.state.moveTo(id(1), std::nullopt); // "Choose a section" remembers nothing
    EXPECT_TRUE(b.defaults.isEmpty());
    // Moving to an existing section files the entry and remembers that section, upper case, under
    // the user's key.
    b.state.moveTo(id(1), execution);
    EXPECT_EQ(b.state.entry(id(1))->sectionID, execution);
    EXPECT_EQ(b.defaults.value(b.state.locationKey()), uuidUpper(execution));

    KnowledgeItem ghost = item(42);
    const qsizetype writes = b.assigned.size();
    b.state.write(ghost); // an entry no longer listed: dropped
    EXPECT_EQ(b.assigned.size(), writes);

    // Saving leaves the editor for the reader and asks for exactly one sync.
    b.state.saveEntry();
    EXPECT_EQ(b.syncs, 1);
    EXPECT_EQ(b.state.page(), Page::reader);

    b.state.edit(id(1));
    // Archiving removes the entry, clears both the selection and editing, and returns to the
    // collection it was opened from.
    b.state.archive(id(1));
    EXPECT_EQ(ids(b.state.knowledge()), QList<QUuid>{id(2)});
    EXPECT_EQ(b.state.selected(), std::nullopt);
    EXPECT_EQ(b.state.editingID(), std::nullopt);
    EXPECT_EQ(b.state.page(), Page::collection);
}

// folderSaved receives the saved folder's id. Only a new section created while an entry is open
// files that entry there and remembers it. Section edits leave the location at Career, while
// collection edits move it to the saved id.
TEST(KnowledgeBrowserStateTest, FolderHookMovesTheOpenEntryOnlyForANewSection)
{
    const QUuid saved = id(300);
    const LibrarySection leader{leadership, career, QStringLiteral("Leadership"), std::nullopt, QStringLiteral("s1")};
    const LibraryCollection careerCollection{career, QStringLiteral("Career"), std::nullopt, QStringLiteral("c1")};
    struct Case {
        const char *name;
        std::function<void(KnowledgeBrowserState &)> makeEdit;
        bool entryOpen;
        std::optional<QUuid> location;
        std::optional<QUuid> entrySection;
        bool remembered;
    };
    const QList<Case> cases{
        {"new section with entry open", [](auto &s) { s.newSection(career); }, true, career, saved, true},
        {"new section from collection page", [](auto &s) { s.newSection(career); }, false, career, std::nullopt, false},
        {"rename section", [&](auto &s) { s.renameSection(leader); }, true, career, std::nullopt, false},
        {"new collection", [](auto &s) { s.newCollection(); }, true, saved, std::nullopt, false},
        {"rename collection", [&](auto &s) { s.renameCollection(careerCollection); }, false, saved, std::nullopt, false},
    };
    for (const Case &c : cases) {
        Browser b({item(1)}, structure(true));
        if (c.entryOpen)
            b.state.openDetails(id(1));
        c.makeEdit(b.state);
        ASSERT_TRUE(b.state.folderEdit()) << c.name;
        // The pending edit is passed back with id(300) as the saved folder's id.
        b.state.folderSaved(*b.state.folderEdit(), saved);
        EXPECT_EQ(b.state.location(), c.location) << c.name;
        EXPECT_EQ(b.state.knowledge().first().sectionID, c.entrySection) << c.name;
        EXPECT_EQ(b.defaults.contains(b.state.locationKey()), c.remembered) << c.name;
    }
}

// A resume saved during an import is filed in Resumes and opened in the reader. If the user
// changes mid-import, the import ends and the late save is dropped without any knowledge write.
TEST(KnowledgeBrowserStateTest, ResumeIsDroppedAfterAnAccountChange)
{
    KnowledgeItem resume = item(5);
    resume.kind = QStringLiteral("resume");
    resume.setCategory(QStringLiteral("idea"));

    Browser same({}, structure(true));
    same.state.startResumeImport();
    same.state.resumeSaved(resume);
    EXPECT_EQ(same.state.knowledge().first().sectionID, resumes);
    EXPECT_EQ(same.state.page(), Page::reader);

    Browser other({}, structure(true));
    other.state.startResumeImport();
    other.state.setUser(userB);
    EXPECT_FALSE(other.state.importingResume());
    other.state.resumeSaved(resume);
    EXPECT_TRUE(other.state.knowledge().isEmpty());
    EXPECT_TRUE(other.assigned.isEmpty());
}

// Changing the user clears the query, location, expanded entries and folder edit with one navigate
// call, yet keeps the archive view and preparation expansion. Setting the same user again
// navigates no further.
TEST(KnowledgeBrowserStateTest, AccountChangeResetsBrowsingButKeepsArchiveAndSelection)
{
    Browser b({item(1)}, structure(true));
    b.state.setQuery(QStringLiteral("x"));
    b.state.openCollection(career);
    b.state.setExpanded(id(1), true);
    b.state.newCollection();
    b.state.openArchive();
    b.state.setPreparationExpanded(true);
    const int before = b.navigations;
    b.state.setUser(userB);
    EXPECT_EQ(b.navigations - before, 1); // location only
    EXPECT_TRUE(b.state.query().isEmpty());
    EXPECT_EQ(b.state.location(), std::nullopt);
    EXPECT_TRUE(b.state.expandedEntries().isEmpty());
    EXPECT_EQ(b.state.folderEdit(), std::nullopt);
    EXPECT_TRUE(b.state.showingArchive());
    EXPECT_TRUE(b.state.preparationExpanded());
    b.state.setUser(userB);
    EXPECT_EQ(b.navigations - before, 1);
}

// canReorder needs a user, a structure and an entry_order, even an empty one. Rows are reorderable
// only when the flag passed is true and every given entry is listed in entry_order; an empty row
// list just follows canReorder.
TEST(KnowledgeBrowserStateTest, ReorderPermissionAndRowRules)
{
    const QList<KnowledgeItem> knowledge{item(1, leadership), item(2, leadership)};
    LibraryStructure listed = structure(true);
    listed.entry_order = QList<QUuid>{id(1), id(2)};
    LibraryStructure partial = structure(true);
    partial.entry_order = QList<QUuid>{id(1)};
    LibraryStructure noOrder = structure(true);
    noOrder.entry_order.reset();
    struct Case {
        const char *name;
        std::optional<LibraryStructure> structure;
        std::optional<QUuid> user;
        bool canReorder;
        bool rows;
    };
    const QList<Case> cases{
        {"all listed", listed, userA, true, true},
        {"one missing", partial, userA, true, false},
        {"empty order", structure(true), userA, true, false},
        {"no entry order", noOrder, userA, false, false},
        {"no structure", std::nullopt, userA, false, false},
        {"signed out", listed, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        Browser b(knowledge, c.structure, c.user);
        EXPECT_EQ(b.state.canReorder(), c.canReorder) << c.name;
        EXPECT_EQ(b.state.rowsReorderable(knowledge, true), c.rows) << c.name;
        EXPECT_FALSE(b.state.rowsReorderable(knowledge, false)) << c.name;
        EXPECT_EQ(b.state.rowsReorderable({}, true), c.canReorder) << c.name;
    }
}

// beginReorder returns a request only when the new order differs from the shown one and no save is
// running. While one runs, "Saving order…" shows and canReorder is false. A failed finish also
// requests a sync, and either outcome allows reordering again.
TEST(KnowledgeBrowserStateTest, ReorderSaveMessagesAndGuards)
{
    const QList<QUuid> shown{leadership, execution};
    const QList<QUuid> moved{execution, leadership};
    Browser b({}, structure(true));
    EXPECT_EQ(b.state.beginReorder(QStringLiteral("section"), career, shown, shown), std::nullopt);
    EXPECT_TRUE(b.state.orderMessage().isEmpty());

    auto request = b.state.beginReorder(QStringLiteral("section"), career, moved, shown);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->parent, career);
    EXPECT_EQ(request->ids, moved);
    EXPECT_EQ(request->expected, shown);
    EXPECT_EQ(b.state.orderMessage(), QStringLiteral("Saving order…"));
    EXPECT_FALSE(b.state.canReorder());
    EXPECT_EQ(b.state.beginReorder(QStringLiteral("section"), career, moved, shown), std::nullopt); // one at a time
    EXPECT_TRUE(b.state.showsOrderMessage());

    b.state.finishReorder(*request, false);
    EXPECT_EQ(b.state.orderMessage(), QStringLiteral("Order was not saved. Sync your library and try again."));
    EXPECT_EQ(b.syncs, 1);
    EXPECT_TRUE(b.state.canReorder());

    request = b.state.beginReorder(QStringLiteral("section"), career, moved, shown);
    b.state.finishReorder(*request, true);
    EXPECT_EQ(b.state.orderMessage(), QStringLiteral("Order saved."));

    // A reply for the previous account leaves the new one alone.
    request = b.state.beginReorder(QStringLiteral("section"), career, moved, shown);
    b.state.setUser(userB);
    EXPECT_FALSE(b.state.reordering());
    b.state.finishReorder(*request, false);
    EXPECT_TRUE(b.state.orderMessage().isEmpty());
    EXPECT_EQ(b.syncs, 1);
}

} // namespace knowledge_browser_state_test
