/*
 * Checks LibraryStructure, which holds collections, sections and an optional entry_order, and
 * LibraryOrdering::move, using small fixtures whose ids come from id(n) so that expectations read
 * as plain numbers. builtIn() gives one shared layout with an inbox collection. The path,
 * defaultSection and browsingSection tests all expect that inbox's unsorted section (id 14) as
 * their fallback. The JSON test round-trips the same layout and expects one bad element to fail
 * the whole read.
 */
#include "core/library/LibraryStructure.h"
#include "core/library/LibraryOrdering.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace library_structure_test {

// Writes n zero-padded to twelve decimal digits into the last UUID group, so id(15) gives
// 00000000-0000-0000-0000-000000000015. Decimal digits are valid hex, and value() relies on the
// parse succeeding.
QUuid id(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

KnowledgeItem item(int n)
{
    KnowledgeItem k;
    k.id = id(n);
    // The title mirrors the number, so items that share an id can still be told apart by title.
    k.title = QString::number(n);
    return k;
}

QList<QUuid> ids(const QList<KnowledgeItem> &items)
{
    QList<QUuid> out;
    for (const KnowledgeItem &k : items)
        out.append(k.id);
    return out;
}

// Collections 1 career, 2 behavioral, 3 projects, 4 inbox; sections 11 resumes (1),
// 12 unsorted (2), 13 unsorted (3), 14 unsorted (4), 15 plain (2).
LibraryStructure builtIn()
{
    const QString stamp = QStringLiteral("2024-01-01T00:00:00+00:00");
    LibraryStructure s;
    s.collections = {{id(1), u"Career"_qs, u"career"_qs, stamp}, {id(2), u"Stories"_qs, u"behavioral"_qs, stamp},
        {id(3), u"Projects"_qs, u"projects"_qs, stamp}, {id(4), u"Inbox"_qs, u"inbox"_qs, stamp}};
    // Each section is id, owning collection id, title, optional default key and stamp. Section 15
    // has no key, so it is never picked as a default section.
    s.sections = {{id(11), id(1), u"Resumes"_qs, u"resumes"_qs, stamp},
        {id(12), id(2), u"Unsorted"_qs, u"unsorted"_qs, stamp}, {id(13), id(3), u"Unsorted"_qs, u"unsorted"_qs, stamp},
        {id(14), id(4), u"Unsorted"_qs, u"unsorted"_qs, stamp}, {id(15), id(2), u"Leadership"_qs, std::nullopt, stamp}};
    return s;
}

TEST(LibraryStructure, OrdersListedEntriesFirstAndKeepsTheRestStable)
{
    const QList<KnowledgeItem> items {item(1), item(2), item(3), item(4)};
    LibraryStructure s;
    EXPECT_EQ(ids(s.ordered(items)), ids(items));
    s.entry_order = QList<QUuid> {id(9)};
    // An empty entry_order, or one naming only an id absent from the items, leaves the input order
    // unchanged.
    EXPECT_EQ(ids(s.ordered(items)), ids(items));
    s.entry_order = QList<QUuid> {id(3), id(1)};
    // Listed ids come first in the list's order and the rest follow in input order, so {3, 1}
    // turns 1,2,3,4 into 3,1,2,4.
    EXPECT_EQ(ids(s.ordered(items)), (QList<QUuid> {id(3), id(1), id(2), id(4)}));
    // First occurrence wins; duplicated items keep their input order.
    s.entry_order = QList<QUuid> {id(2), id(1), id(2)};
    KnowledgeItem twin = item(1);
    twin.title = u"twin"_qs;
    // Both items with id 1 take 1's slot after 2 and keep their input order, so "1" comes before
    // "twin".
    const auto ordered = s.ordered({item(1), twin, item(2)});
    ASSERT_EQ(ordered.size(), 3);
    EXPECT_EQ(ordered[0].id, id(2));
    EXPECT_EQ(ordered[1].title, u"1"_qs);
    EXPECT_EQ(ordered[2].title, u"twin"_qs);
}

TEST(LibraryStructure, PathsFallBackToInboxUnsorted)
{
    const LibraryStructure s = builtIn();
    EXPECT_EQ(s.path(id(15)), u"Stories → Leadership"_qs);
    // No section and an unknown section both fall back to the fixed inbox path.
    EXPECT_EQ(s.path(std::nullopt), u"Inbox → Unsorted"_qs);
    EXPECT_EQ(s.path(id(99)), u"Inbox → Unsorted"_qs);
    LibraryStructure orphan = s;
    // Index 1 is the Stories collection (id 2), so section 15 loses its collection and must fall
    // back too.
    orphan.collections.removeAt(1);
    EXPECT_EQ(orphan.path(id(15)), u"Inbox → Unsorted"_qs);
    // An empty structure still yields the fallback text, unlike browsingSection, which then yields
    // nothing.
    EXPECT_EQ(LibraryStructure().path(id(15)), u"Inbox → Unsorted"_qs);

    KnowledgeItem filed = item(1);
    filed.sectionID = id(12);
    // decorated fills directoryPath from the item's sectionID, and an item without one gets the
    // fallback.
    EXPECT_EQ(s.decorated(filed).directoryPath, u"Stories → Unsorted"_qs);
    EXPECT_EQ(s.decorated(item(2)).directoryPath, u"Inbox → Unsorted"_qs);
}

TEST(LibraryStructure, DefaultSectionByKindThenCategory)
{
    const LibraryStructure s = builtIn();
    struct Case {
        std::optional<QString> kind;
        std::optional<QString> category;
        std::optional<QUuid> expected;
    } cases[] = {
        {u"resume"_qs, u"project"_qs, id(11)}, // the kind wins
        {std::nullopt, std::nullopt, id(12)}, // no category reads as story
        {u"note"_qs, u"story"_qs, id(12)}, {std::nullopt, u"project"_qs, id(13)}, {std::nullopt, u"idea"_qs, id(14)},
        {u"Resume"_qs, u"Project"_qs, id(14)}, // exact, case-sensitive
    };
    // The cases show that the kind is checked before the category. A missing category counts as
    // "story", and unknown or differently cased values land in the inbox's unsorted section 14.
    for (const Case &c : cases) {
        KnowledgeItem k = item(1);
        k.kind = c.kind;
        k.storedCategory = c.category;
        EXPECT_EQ(s.defaultSection(k), c.expected) << c.kind.value_or(u"-"_qs).toStdString();
    }
    EXPECT_FALSE(LibraryStructure().defaultSection(item(1)).has_value());

    // Of two sections with the key, the one in the matching collection; then list order.
    LibraryStructure twice = s;
    // Section 16 has the resumes key but sits in the inbox collection, so 11 in the career
    // collection still wins although 16 is listed first.
    twice.sections.prepend({id(16), id(4), u"Also"_qs, u"resumes"_qs, u"x"_qs});
    KnowledgeItem resume = item(1);
    resume.kind = u"resume"_qs;
    EXPECT_EQ(twice.defaultSection(resume), id(11));
    // 17 shares both the key and the career collection with 11, and being earlier in the list it
    // wins.
    twice.sections.prepend({id(17), id(1), u"First"_qs, u"resumes"_qs, u"x"_qs});
    EXPECT_EQ(twice.defaultSection(resume), id(17));
}

TEST(LibraryStructure, BrowsingSectionNeedsAnExistingCollection)
{
    LibraryStructure s = builtIn();
    EXPECT_EQ(s.browsingSection(id(15)), id(15));
    EXPECT_EQ(s.browsingSection(std::nullopt), id(14));
    EXPECT_EQ(s.browsingSection(id(99)), id(14));
    // Section 18 names collection 77, which does not exist, so it is not browsable and the
    // fallback is used.
    s.sections.append({id(18), id(77), u"Lost"_qs, std::nullopt, u"x"_qs});
    EXPECT_EQ(s.browsingSection(id(18)), id(14));
    EXPECT_FALSE(LibraryStructure().browsingSection(id(1)).has_value());
}

TEST(LibraryStructure, JsonKeepsOptionalKeysOptionalAndFailsAsAWhole)
{
    // The unknown "extra" key is ignored, and a null default_key reads as absent.
    const auto read
        = LibraryStructure::fromJson(parseJson(R"({"collections":[{"id":"00000000-0000-0000-0000-000000000001",
        "title":"C","default_key":null,"updated_at":"t","extra":1}],"sections":[]})")
                                         .value());
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    const QJsonObject written = read->toJson();
    // Absent optionals are left out on write rather than written as null.
    EXPECT_FALSE(written.contains(u"entry_order"_qs));
    EXPECT_FALSE(written.value(u"collections"_qs).toArray()[0].toObject().contains(u"default_key"_qs));

    LibraryStructure full = builtIn();
    full.entry_order = QList<QUuid> {id(3), id(1)};
    EXPECT_EQ(LibraryStructure::fromJson(full.toJson()).value(), full);

    // Each input is bad in one place: no sections array, a non-UUID in entry_order, a collection
    // with only id and title, or a collection_id written in braces.
    for (const char *bad : {R"({"collections":[]})", R"({"collections":[],"sections":[],"entry_order":["nope"]})",
             R"({"collections":[{"id":"00000000-0000-0000-0000-000000000001","title":"C"}],"sections":[]})",
             R"({"collections":[],"sections":[{"id":"00000000-0000-0000-0000-000000000001","title":"S",
                                "collection_id":"{00000000-0000-0000-0000-000000000002}","updated_at":"t"}]})"}) {
        EXPECT_FALSE(LibraryStructure::fromJson(parseJson(bad).value()).has_value()) << bad;
    }
}

TEST(LibraryOrdering, MovesOntoTheTargetsPlace)
{
    const QList<QUuid> abcd {id(1), id(2), id(3), id(4)};
    // The moved id takes the target's former index. Moving 1 onto 3 (index 2) gives 2,3,1,4, and
    // moving 4 onto 2 (index 1) gives 1,4,2,3.
    EXPECT_EQ(LibraryOrdering::move(abcd, id(1), id(3)), (QList<QUuid> {id(2), id(3), id(1), id(4)}));
    EXPECT_EQ(LibraryOrdering::move(abcd, id(4), id(2)), (QList<QUuid> {id(1), id(4), id(2), id(3)}));
    EXPECT_EQ(LibraryOrdering::move(abcd, id(2), id(3)), (QList<QUuid> {id(1), id(3), id(2), id(4)}));
    // An empty list, an id missing on either side, or moving an id onto itself gives no result
    // instead of an unchanged list.
    EXPECT_FALSE(LibraryOrdering::move({}, id(1), id(2)).has_value());
    EXPECT_FALSE(LibraryOrdering::move(abcd, id(9), id(2)).has_value());
    EXPECT_FALSE(LibraryOrdering::move(abcd, id(1), id(9)).has_value());
    EXPECT_FALSE(LibraryOrdering::move(abcd, id(2), id(2)).has_value());
}

} // namespace library_structure_test
