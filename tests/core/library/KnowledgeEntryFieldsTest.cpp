/*
 * Tests the helpers that turn a knowledge entry's stored fields into form values and labels, and
 * the folder edits that create or rename collections and sections. The material type reads the
 * kind first, and an empty entry reads as "story". Setting the type writes both the kind and a
 * category, with types that have no category of their own stored under "idea". The folder part
 * checks the ids, parent, version and sheet title of new and renamed edits, and when a typed name
 * may be saved.
 */
#include "core/library/FolderEdit.h"
#include "core/library/KnowledgeEntryFields.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;
namespace F = KnowledgeEntryFields;

namespace knowledge_entry_fields_test {

TEST(KnowledgeEntryFieldsTest, MaterialTypeReadsKindThenCategoryAndStoresTheMatchingCategory)
{
    KnowledgeItem item;
    item.title = QString();
    // A null title shows as the placeholder rather than as an empty string.
    EXPECT_EQ(F::displayTitle(item), QStringLiteral("Untitled entry"));
    EXPECT_EQ(F::materialType(item), QStringLiteral("story"));
    item.setCategory(QStringLiteral("idea"));
    EXPECT_EQ(F::materialType(item), QStringLiteral("note"));
    EXPECT_EQ(F::capitalized(QStringLiteral("light POLISH")), QStringLiteral("Light Polish"));

    struct Case {
        const char *value;
        const char *category;
    };
    // Only story and project keep a category of their own. Resume, reference and note are filed
    // under "idea", while the kind keeps the exact type, so reading the type back returns what was
    // set.
    for (const Case c : {Case{"story", "story"}, Case{"project", "project"}, Case{"resume", "idea"},
             Case{"reference", "idea"}, Case{"note", "idea"}}) {
        KnowledgeItem k;
        F::setMaterialType(k, QString::fromLatin1(c.value));
        EXPECT_EQ(k.kind, QString::fromLatin1(c.value));
        EXPECT_EQ(k.category(), QString::fromLatin1(c.category));
        EXPECT_EQ(F::materialType(k), QString::fromLatin1(c.value));
    }
    KnowledgeItem resume;
    F::setMaterialType(resume, QStringLiteral("resume"));
    EXPECT_TRUE(F::isResume(resume));
}

TEST(KnowledgeEntryFieldsTest, WordingLabels)
{
    KnowledgeItem k;
    EXPECT_EQ(F::wording(k), QStringLiteral("preserve"));
    EXPECT_EQ(F::wordingLabel(k), QStringLiteral("Preserve my voice"));
    k.voicePreference = QStringLiteral("outline");
    EXPECT_EQ(F::wordingLabel(k), QStringLiteral("Outline"));
    k.voicePreference = QStringLiteral("shout");
    // An unknown preference falls back to the preserve label.
    EXPECT_EQ(F::wordingLabel(k), QStringLiteral("Preserve my voice"));
}

TEST(KnowledgeEntryFieldsTest, TagsAndQuestionsParse)
{
    // The text is split on commas, each piece is trimmed, and blank pieces are dropped, which
    // leaves three tags.
    EXPECT_EQ(F::parseTags(QStringLiteral("  a , b,,   ,\tc ")), (QStringList{"a", "b", "c"}));
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QString::number(i));
    // Only the first 20 of the 25 tags are kept.
    EXPECT_EQ(F::parseTags(many.join(u',')), many.mid(0, 20));
    EXPECT_EQ(F::parseTags(QString()), QStringList());
    KnowledgeItem k;
    k.tags = F::parseTags(QStringLiteral("a, b"));
    EXPECT_EQ(F::tagsText(k), QStringLiteral("a, b"));
    // Questions are split on line feeds with no trimming, and the empty line between them stays as
    // an empty question.
    EXPECT_EQ(F::parseQuestions(QStringLiteral(" one\n\ntwo ")), (QStringList{" one", "", "two "}));
}

TEST(KnowledgeEntryFieldsTest, ArchiveCategoryLabels)
{
    EXPECT_EQ(F::categoryLabel(QStringLiteral("story")), QStringLiteral("Personal story"));
    EXPECT_EQ(F::categoryLabel(QStringLiteral("project")), QStringLiteral("Project deep dive"));
    // Category labels match case-sensitively, so "Story" falls through to the idea label.
    EXPECT_EQ(F::categoryLabel(QStringLiteral("Story")), QStringLiteral("Idea & note"));
}

TEST(FolderEditTest, EditsAndSheetRules)
{
    int next = 0;
    // Each call yields the next id in sequence (…01, …02), so every field of an edit gets a
    // distinct, predictable id.
    const auto makeId = [&] { return QUuid(QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(++next, 2, 10, QLatin1Char('0'))); };
    const QUuid collectionId = makeId();
    const LibrarySection section{makeId(), collectionId, QStringLiteral("Leadership"), std::nullopt, QStringLiteral("v7")};

    // A new section takes two ids, one for the edit and one for the node it will create.
    const FolderEdit created = FolderEdit::newSection(collectionId, makeId);
    EXPECT_NE(created.id, created.nodeID);
    EXPECT_EQ(created.parent, collectionId);
    EXPECT_EQ(created.version, std::nullopt);
    EXPECT_EQ(created.sheetTitle(), QStringLiteral("New section"));

    // A rename keeps the section's node id and version and fills in its current title.
    const FolderEdit renamed = FolderEdit::renameSection(section, collectionId, makeId);
    EXPECT_EQ(renamed.nodeID, section.id);
    EXPECT_EQ(renamed.title, QStringLiteral("Leadership"));
    EXPECT_EQ(renamed.version, QStringLiteral("v7"));
    EXPECT_EQ(renamed.sheetTitle(), QStringLiteral("Rename section"));
    EXPECT_EQ(FolderEdit::newCollection(makeId).parent, std::nullopt);

    struct Case {
        QString name;
        bool saving;
        bool expected;
    };
    // 100 characters pass and 101 fail. The padded name is 101 characters once its spaces are
    // counted, so the limit applies before trimming, and nothing can be saved while a save is in
    // progress.
    const QList<Case> cases{
        {QStringLiteral("   "), false, false},
        {QString(100, u'é'), false, true},
        {QString(101, u'x'), false, false},
        {QStringLiteral(" ") + QString(99, u'x') + QStringLiteral(" "), false, false}, // counted untrimmed
        {QStringLiteral("Growth"), true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderEdit::canSave(c.name, c.saving), c.expected) << c.name.size();
    EXPECT_EQ(FolderEdit::savedName(QStringLiteral(" Growth \n")), QStringLiteral("Growth"));
}

} // namespace knowledge_entry_fields_test
