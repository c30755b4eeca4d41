/*
 * Checks the two table-driven helpers of KnowledgeEditorRefresh: changedFields, which compares the
 * entry an editor shows with the current entry and lists the editor fields whose shown value
 * differs, and movedPosition, which carries a caret from an old text into its replacement. Each
 * case is one call, with the case name printed when it fails. changedFields must ignore
 * differences that display the same, such as an absent list against an empty one, and must list
 * fields in the editor's order rather than the order they were changed.
 */
#include "app/library/KnowledgeEditorRefresh.h"

#include "core/foundation/Uuid.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brivane;
using Field = KnowledgeEditorRefresh::Field;

namespace knowledge_editor_refresh_test {

// Builds a fresh, fully set entry on every call, so each case's change starts from the same values
// and the shown side of a comparison is never touched by a change. Both lists are non-empty, so
// the appends, index writes and reorders in the cases have something to act on.
KnowledgeItem entry()
{
    KnowledgeItem item;
    item.id = parseUuid(QStringLiteral("0000000E-0000-0000-0000-000000000001")).value();
    item.title = QStringLiteral("Led a migration");
    item.body = QStringLiteral("Question: Tell me about it.\nAnswer: We moved in three steps.");
    item.selected = true;
    item.tags = QStringList {QStringLiteral("a"), QStringLiteral("b")};
    item.relatedQuestions = QStringList {QStringLiteral("Why then?"), QStringLiteral("What broke?")};
    return item;
}

// A change of the shown entry and the fields that must follow it; the shown entry is the one
// above, the current one has the change.
struct FieldCase {
    const char *name;
    std::function<void(KnowledgeItem &)> change;
    // Expected result, in the order changedFields must return it; an empty list means the editor
    // keeps every field as it is.
    QList<Field> fields;
};

TEST(KnowledgeEditorRefresh, OnlyTheFieldsWhoseShownValueChangedFollow)
{
    const QUuid section = parseUuid(QStringLiteral("0000000E-0000-0000-0000-000000000002")).value();
    // Cases with an empty expected list check differences that must not count: values that read
    // the same as the shown entry, what a sync drops from the question list, and fields the editor
    // has no control for. Reordering tags does count, so tags compare as an ordered list.
    const QList<FieldCase> cases {
        {"nothing", [](KnowledgeItem &) {}, {}},
        {"title", [](KnowledgeItem &k) { k.title = QStringLiteral("Led the payments migration"); }, {Field::title}},
        {"body", [](KnowledgeItem &k) { k.body += QStringLiteral(" Then we cleaned up."); }, {Field::body}},
        {"section", [&](KnowledgeItem &k) { k.sectionID = section; }, {Field::section}},
        {"kind", [](KnowledgeItem &k) { k.kind = QStringLiteral("resume"); }, {Field::materialType}},
        // The sync's copy stores the category the entry already read as.
        {"category stored as read", [](KnowledgeItem &k) { k.storedCategory = QStringLiteral("story"); }, {}},
        {"category idea reads as note", [](KnowledgeItem &k) { k.storedCategory = QStringLiteral("idea"); },
            {Field::materialType}},
        {"wording", [](KnowledgeItem &k) { k.voicePreference = QStringLiteral("outline"); }, {Field::wording}},
        {"wording stored as read", [](KnowledgeItem &k) { k.voicePreference = QStringLiteral("preserve"); }, {}},
        {"tags", [](KnowledgeItem &k) { k.tags->append(QStringLiteral("c")); }, {Field::tags}},
        {"tags reordered",
            [](KnowledgeItem &k) {
                k.tags = QStringList {QStringLiteral("b"), QStringLiteral("a")};
            },
            {Field::tags}},
        {"questions", [](KnowledgeItem &k) { (*k.relatedQuestions)[1] = QStringLiteral("What held?"); },
            {Field::questions}},
        // What the account's copy drops comes back from a sync: not a change to show.
        {"questions without the blank line being typed",
            [](KnowledgeItem &k) { k.relatedQuestions->append(QString()); }, {}},
        {"questions without the space being typed",
            [](KnowledgeItem &k) { (*k.relatedQuestions)[1] += QStringLiteral(" "); }, {}},
        {"live", [](KnowledgeItem &k) { k.selected = false; }, {Field::live}},
        {"several, in the editor's order",
            [](KnowledgeItem &k) {
                k.selected = false;
                k.body.clear();
                k.title.clear();
            },
            {Field::title, Field::body, Field::live}},
        // Fields the editor does not show.
        {"directory", [](KnowledgeItem &k) { k.directoryPath = QStringLiteral("/tmp"); }, {}},
    };
    for (const FieldCase &c : cases) {
        KnowledgeItem current = entry();
        c.change(current);
        // entry() is called again for the shown side instead of reusing a copy, so every case
        // compares against untouched values.
        EXPECT_EQ(KnowledgeEditorRefresh::changedFields(entry(), current), c.fields) << c.name;
    }

    // Absent and empty lists show the same empty text.
    KnowledgeItem absent = entry();
    // reset() leaves both optional lists without a value, while the other entry holds empty lists;
    // the two must compare as unchanged in both fields.
    absent.tags.reset();
    absent.relatedQuestions.reset();
    KnowledgeItem empty = entry();
    empty.tags = QStringList();
    empty.relatedQuestions = QStringList();
    EXPECT_EQ(KnowledgeEditorRefresh::changedFields(absent, empty), QList<Field>());
}

// position is the caret in before and moved the expected caret in after, both counted in UTF-16
// code units as QString indexes are.
struct CaretCase {
    const char *name;
    QString before;
    QString after;
    int position;
    int moved;
};

TEST(KnowledgeEditorRefresh, TheCaretStaysAtItsPlaceInTheText)
{
    // "😀" and "🈀" share their low surrogate, "😀" and "😃" their high one.
    const QString grin = QStringLiteral("\U0001F600");
    const QString square = QStringLiteral("\U0001F200");
    const QString smile = QStringLiteral("\U0001F603");
    // A caret in the unchanged tail keeps its distance into that tail: in "abc def" to "a def",
    // caret 5 is two units into the common tail " def", which starts at 3 before and at 1 after,
    // so it lands on 3. A caret inside a replaced stretch lands at that stretch's end, so "abXcd"
    // to "abLONGERcd" moves 3 to 8, and one that would fall between the halves of a pair goes past
    // the pair: "A😀" to "B🈀" moves 1 to 3, the text's end.
    const QList<CaretCase> cases {
        {"same text", u"abc"_qs, u"abc"_qs, 2, 2},
        {"changed after the caret", u"abc def"_qs, u"abc xyz!"_qs, 2, 2},
        {"changed right at the caret", u"abc"_qs, u"abcdef"_qs, 3, 3},
        {"changed before the caret", u"abc def"_qs, u"a def"_qs, 5, 3},
        {"text added before the caret", u"one two"_qs, u"zero one two"_qs, 7, 12},
        {"caret at the end of a rewritten text", u"Old notes"_qs, u"New body"_qs, 9, 8},
        {"caret at the start of a rewritten text", u"Old notes"_qs, u"New body"_qs, 0, 0},
        {"inside the replaced stretch", u"abcXYZdef"_qs, u"abcQdef"_qs, 4, 4},
        {"inside a stretch that grew", u"abXcd"_qs, u"abLONGERcd"_qs, 3, 8},
        {"emptied", u"abc"_qs, QString(), 2, 0},
        {"filled", QString(), u"abc"_qs, 0, 0},
        {"after an emoji changed", u"x"_qs + grin + u"y"_qs, u"x"_qs + smile + u"y"_qs, 3, 3},
        {"before an emoji changed", u"x"_qs + grin + u"y"_qs, u"x"_qs + smile + u"y"_qs, 1, 1},
        {"never inside a surrogate pair", u"A"_qs + grin, u"B"_qs + square, 1, 3},
    };
    for (const CaretCase &c : cases)
        EXPECT_EQ(KnowledgeEditorRefresh::movedPosition(c.before, c.after, c.position), c.moved) << c.name;
}

} // namespace knowledge_editor_refresh_test
