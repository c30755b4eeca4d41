/*
 * Tests the local knowledge replica. edit turns the user's item list into dirty entries and
 * archives whatever the list leaves out. reconcile merges a backend list and counts conflicts, and
 * acknowledge applies an upload's reply; restore and the JSON form complete the cases. Entries are
 * {record, dirty, selected}, and the tests check the order of entries after each merge.
 */
#include "core/sync/KnowledgeReplica.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace knowledge_replica_test {

// Puts n, zero-padded, into the last twelve digits of the id.
QUuid id(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

// A selected item with a fixed body, where only id and title vary.
KnowledgeItem item(int n, const QString &title = QStringLiteral("Title"))
{
    KnowledgeItem k;
    k.id = id(n);
    k.title = title;
    k.body = QStringLiteral("Body");
    k.selected = true;
    return k;
}

// A backend row with category story and the given updated_at stamp, which reconcile compares to
// spot backend changes.
CloudKnowledge row(int n, const QString &stamp, const QString &title = QStringLiteral("Title"))
{
    CloudKnowledge r;
    r.id = id(n);
    r.title = title;
    r.body = QStringLiteral("Body");
    r.category = QStringLiteral("story");
    r.updated_at = stamp;
    return r;
}

// The 400 ms part lets the test check that archive times are cut to whole seconds.
const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 400), Qt::UTC);

// Fresh ids for conflict copies, counted from 100.
struct Ids {
    int next = 100;
    // Each call returns the next id and advances, so the first copy gets id(100) and the second
    // id(101).
    QUuid operator()() { return id(next++); }
};

TEST(KnowledgeReplica, EditArchivesUpdatesAndAppends)
{
    KnowledgeReplica replica;
    // New ids are appended as dirty entries that have no backend stamp.
    replica.edit({item(1), item(2)}, now);
    ASSERT_EQ(replica.entries.size(), 2);
    EXPECT_TRUE(replica.entries[0].dirty);
    EXPECT_FALSE(replica.entries[0].record.updated_at.has_value());

    // Marks both entries as clean and stamped, as if the backend had accepted them.
    replica.entries[0].dirty = false;
    replica.entries[0].record.updated_at = u"s1"_qs;
    replica.entries[1].dirty = false;
    replica.entries[1].record.updated_at = u"s1"_qs;

    // The list that active() gives changes nothing.
    const KnowledgeReplica before = replica;
    replica.edit(replica.active(), now);
    EXPECT_EQ(replica, before);

    // Selection alone does not make an entry dirty.
    QList<KnowledgeItem> items = replica.active();
    items[0].selected = false;
    replica.edit(items, now);
    EXPECT_FALSE(replica.entries[0].selected);
    EXPECT_FALSE(replica.entries[0].dirty);

    // An empty list archives everything with the current time in whole UTC seconds.
    replica.edit({}, now);
    // Archiving sets archived_at and dirty but keeps the backend stamp s1.
    for (const SyncedKnowledge &entry : replica.entries) {
        EXPECT_EQ(entry.record.archived_at, u"2024-05-01T10:20:30Z"_qs);
        EXPECT_TRUE(entry.dirty);
        EXPECT_EQ(entry.record.updated_at, u"s1"_qs);
    }
    EXPECT_TRUE(replica.active().isEmpty());

    // The same items bring them back; the second of two items with one id wins.
    KnowledgeItem later = item(1, u"Renamed"_qs);
    // Id 2 is left out of this list, so it stays archived while still counted among the two
    // entries.
    replica.edit({item(1), later}, now);
    EXPECT_FALSE(replica.entries[0].record.archived_at.has_value());
    EXPECT_EQ(replica.entries[0].record.title, u"Renamed"_qs);
    EXPECT_EQ(replica.entries.size(), 2);
}

TEST(KnowledgeReplica, EditTrimsRelatedQuestionsAndMapsCategory)
{
    KnowledgeReplica replica;
    // The questions are trimmed and the blank one dropped. The directory path is not kept on the
    // record, and with no stored category the row gets story.
    KnowledgeItem k = item(1);
    k.relatedQuestions = QStringList {u"  Why here?\n"_qs, u" \t "_qs};
    k.directoryPath = u"A → B"_qs;
    replica.edit({k}, now);
    const CloudKnowledge &stored = replica.entries[0].record;
    EXPECT_EQ(stored.related_questions, QStringList {u"Why here?"_qs});
    EXPECT_EQ(stored.category, u"story"_qs);
    // Editing with the same item again yields the same trimmed record, so the entry stays clean.
    replica.entries[0].dirty = false;
    replica.edit({k}, now);
    EXPECT_FALSE(replica.entries[0].dirty);

    // Read back, the item has no directory path and reports story as its stored category.
    const KnowledgeItem back = replica.active()[0];
    EXPECT_FALSE(back.directoryPath.has_value());
    EXPECT_EQ(back.storedCategory, u"story"_qs);

    // A downloaded row with blanks in its questions becomes dirty at the next edit.
    KnowledgeReplica downloaded;
    CloudKnowledge r = row(2, u"s"_qs);
    r.related_questions = QStringList {u" padded "_qs};
    downloaded.reconcile({r});
    downloaded.edit(downloaded.active(), now);
    EXPECT_TRUE(downloaded.entries[0].dirty);
    EXPECT_EQ(downloaded.entries[0].record.related_questions, QStringList {u"padded"_qs});
}

TEST(KnowledgeReplica, RestoreMarksDirty)
{
    KnowledgeReplica replica;
    replica.reconcile({row(1, u"s"_qs)});
    // Restore marks a downloaded entry dirty so that it is sent, while an id that is not held
    // changes nothing.
    replica.restore(id(1));
    EXPECT_TRUE(replica.entries[0].dirty);
    const KnowledgeReplica before = replica;
    replica.restore(id(9));
    EXPECT_EQ(replica, before);
}

TEST(KnowledgeReplica, ReconcileLetsTheBackendWin)
{
    Ids ids;
    KnowledgeReplica replica;
    // 1 clean, 2 dirty on the current stamp, 3 dirty after a backend change, 4 archived
    // locally after a backend change, 5 gone from the backend (clean), 6 gone (dirty),
    // 7 never uploaded, 8 archived before reaching the backend.
    replica.entries = {
        {row(1, u"s1"_qs), false, false},
        {row(2, u"s1"_qs, u"Local"_qs), true, true},
        {row(3, u"s1"_qs, QString(140, u'x')), true, false},
        {row(4, u"s1"_qs), true, true},
        {row(5, u"s1"_qs), false, true},
        {row(6, u"s1"_qs, u"Kept"_qs), true, true},
        {CloudKnowledge::fromItem(item(7)), true, true},
        {CloudKnowledge::fromItem(item(8)), true, true},
    };
    replica.entries[3].record.archived_at = u"2024-01-01T00:00:00Z"_qs;
    replica.entries[3].record.title = u"Archived locally"_qs;
    replica.entries[7].record.archived_at = u"2024-01-01T00:00:00Z"_qs;

    // The backend lists 1 on a new stamp, 2 on the same stamp, 3 and 4 on a new stamp, and the new
    // id 9; ids 5 to 8 are not listed. Passing ids by std::ref shares the counter, so the ids used
    // show up after the call.
    const int conflicts = replica.reconcile({row(1, u"s2"_qs, u"Server"_qs), row(2, u"s1"_qs, u"Server"_qs),
                                                row(3, u"s2"_qs, u"Server"_qs), row(4, u"s2"_qs), row(9, u"s1"_qs)},
        std::ref(ids));
    EXPECT_EQ(conflicts, 3); // 3 and 4 in the first pass, 6 in the second

    QList<QUuid> order;
    for (const SyncedKnowledge &e : replica.entries)
        order.append(e.id());
    // Entry 5 (clean, gone) and entry 8 (archived, never uploaded) are dropped. The local entries
    // keep their places, with 6 replaced by its copy id(101). The copy of 3, id(100), follows the
    // last local entry, and the new backend row 9 comes last. Id 4's conflict took no fresh id, so
    // it made no copy.
    EXPECT_EQ(order, (QList<QUuid> {id(1), id(2), id(3), id(4), id(101), id(7), id(100), id(9)}));

    EXPECT_EQ(replica.entries[0].record.title, u"Server"_qs);
    EXPECT_FALSE(replica.entries[0].selected); // kept
    EXPECT_EQ(replica.entries[1].record.title, u"Local"_qs); // untouched
    EXPECT_TRUE(replica.entries[1].dirty);
    // A dirty entry whose stamp changed takes the backend row and turns clean; its local content
    // survives in the copy.
    EXPECT_EQ(replica.entries[2].record.title, u"Server"_qs);
    EXPECT_FALSE(replica.entries[2].dirty);
    EXPECT_FALSE(replica.entries[3].record.archived_at.has_value()); // the archiving was dropped

    const SyncedKnowledge &gone = replica.entries[4]; // 6 became a copy in place
    EXPECT_EQ(gone.record.title, u"Kept (Mac conflict copy)"_qs);
    EXPECT_FALSE(gone.record.updated_at.has_value());
    EXPECT_TRUE(gone.dirty);

    // A row that is new from the backend arrives clean and selected.
    const SyncedKnowledge &fresh = replica.entries[7];
    EXPECT_FALSE(fresh.dirty);
    EXPECT_TRUE(fresh.selected);

    const SyncedKnowledge &copy = replica.entries[6];
    // The 140-character title is cut to 130 before the suffix is added. Copies are dirty,
    // unselected and have no stamp.
    EXPECT_EQ(copy.record.title, QString(130, u'x') + u" (Mac conflict copy)"_qs);
    EXPECT_TRUE(copy.dirty);
    EXPECT_FALSE(copy.selected);
    EXPECT_FALSE(copy.record.updated_at.has_value());
}

TEST(KnowledgeReplica, ReconcileWithNothingKeepsOnlyWhatNeverReachedTheBackend)
{
    Ids ids;
    KnowledgeReplica replica;
    replica.entries = {
        {row(1, u"s"_qs), false, true}, {row(2, u"s"_qs), true, true}, {CloudKnowledge::fromItem(item(3)), true, true}};
    replica.entries[1].record.archived_at = u"t"_qs;
    // Entry 1 is clean and stamped, and entry 2 is dirty but archived; both are gone from the
    // backend, so both are dropped with no conflict. Entry 3 has no stamp and stays.
    EXPECT_EQ(replica.reconcile({}, std::ref(ids)), 0);
    ASSERT_EQ(replica.entries.size(), 1);
    EXPECT_EQ(replica.entries[0].id(), id(3));
}

TEST(KnowledgeReplica, AcknowledgeKeepsChangesMadeDuringTheUpload)
{
    KnowledgeReplica replica;
    replica.edit({item(1)}, now);
    // sent is the record as uploaded, and saved is the backend's reply with a stamp.
    const CloudKnowledge sent = replica.entries[0].record;
    CloudKnowledge saved = sent;
    saved.updated_at = u"s1"_qs;
    saved.title = u"Title "_qs; // the backend's normalisation is taken whole

    // The entry still equals sent, so the reply replaces it whole and the entry turns clean.
    replica.acknowledge(sent, saved);
    EXPECT_EQ(replica.entries[0].record, saved);
    EXPECT_FALSE(replica.entries[0].dirty);

    replica.edit({item(1, u"Newer"_qs)}, now);
    const CloudKnowledge second = replica.entries[0].record;
    // This edit happens while second is in flight, so the entry no longer equals what was sent.
    replica.edit({item(1, u"Newest"_qs)}, now);
    CloudKnowledge stored = second;
    stored.updated_at = u"s2"_qs;
    // Only the stamp s2 is taken; the newer title stays and the entry remains dirty for the next
    // upload.
    replica.acknowledge(second, stored);
    EXPECT_EQ(replica.entries[0].record.title, u"Newest"_qs);
    EXPECT_EQ(replica.entries[0].record.updated_at, u"s2"_qs);
    EXPECT_TRUE(replica.entries[0].dirty);

    const KnowledgeReplica before = replica;
    // A reply for an id that is not held changes nothing.
    replica.acknowledge(row(9, u"x"_qs), row(9, u"y"_qs));
    EXPECT_EQ(replica, before);
}

TEST(KnowledgeReplica, JsonRequiresEveryKey)
{
    KnowledgeReplica replica;
    replica.edit({item(1)}, now);
    EXPECT_EQ(KnowledgeReplica::fromJson(replica.toJson()).value(), replica);
    // An entry without selected fails to read, and so does an object without entries.
    EXPECT_FALSE(
        KnowledgeReplica::fromJson(parseJson(R"({"entries":[{"record":{"id":"00000000-0000-0000-0000-000000000001",
        "title":"t","body":"b","category":"story"},"dirty":true}]})")
                                       .value())
            .has_value());
    EXPECT_FALSE(KnowledgeReplica::fromJson(parseJson(R"({})").value()).has_value());
}

// A conflict copy's title is cut to 130 characters, never inside a surrogate pair.
TEST(KnowledgeReplica, ConflictCopyTitlesKeepWholeCharacters)
{
    const QString kaGrin = QString::fromUtf8("\xE0\xA4\x95\xF0\x9F\x98\x80"); // two characters
    struct Case {
        QString title;
        QString kept;
    };
    // Counting kaGrin as two characters: 'ab' + 64 × 2 = 130, so 6 of the 70 pairs are cut. 'ab' +
    // 60 × 2 = 122, which fits whole. 'a' + 64 × 2 = 129, so the 130th character is the letter of
    // the next pair and its emoji is cut.
    for (const Case &c : {Case {QStringLiteral("ab") + kaGrin.repeated(70), QStringLiteral("ab") + kaGrin.repeated(64)},
             Case {QStringLiteral("ab") + kaGrin.repeated(60), QStringLiteral("ab") + kaGrin.repeated(60)},
             Case {QStringLiteral("a") + kaGrin.repeated(70),
                 QStringLiteral("a") + kaGrin.repeated(64) + kaGrin.left(1)}}) {
        Ids ids;
        KnowledgeReplica replica;
        replica.entries = {{row(6, u"s1"_qs, c.title), true, true}};
        // A dirty, stamped entry gone from the backend counts as one conflict and is replaced in
        // place by its copy.
        EXPECT_EQ(replica.reconcile({}, std::ref(ids)), 1);
        ASSERT_EQ(replica.entries.size(), 1);
        EXPECT_EQ(replica.entries[0].record.title, c.kept + u" (Mac conflict copy)"_qs) << c.title.toStdString();
    }
}

} // namespace knowledge_replica_test
