/*
 * Tests the backend knowledge row in three ways: strict reading and normalised writing of its
 * JSON, the checks canUpload applies before an upload, and sameContent, which compares two rows
 * while ignoring identity and stamps. The table-driven cases start from one valid row and change a
 * single field each, so each case tests one rule. Strings built from UTF-8 bytes check that length
 * limits count characters or scalars, not UTF-16 units.
 */
#include "core/sync/CloudKnowledge.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace cloud_knowledge_test {

// A row that passes canUpload, with an upper-case id and the required title, body and category;
// each case alters one field of a copy.
CloudKnowledge valid()
{
    CloudKnowledge row;
    row.id = parseUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF").value();
    row.title = u"Title"_qs;
    row.body = u"Body"_qs;
    row.category = u"story"_qs;
    return row;
}

// Concatenates unit the given number of times; a count of zero or less gives an empty string.
QString repeat(const QString &unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"); // one character, two scalars
// A Devanagari letter and an emoji: two characters, which Qt 6.4 alone counts as three.
const QString kaGrin = QString::fromUtf8("\xE0\xA4\x95\xF0\x9F\x98\x80");
// This string is repeated 32 and 33 times around the title limit of 160, which the case names say
// is counted in scalars.
const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

TEST(CloudKnowledge, DecodesBackendRowsStrictly)
{
    // A lower-case id, the unknown user_id key and a null kind all read without error.
    auto row
        = CloudKnowledge::fromJson(parseJson(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"t","body":"b",
        "category":"story","kind":null,"user_id":"x"})")
                                       .value());
    ASSERT_TRUE(row.has_value()) << row.error().message.toStdString();
    EXPECT_EQ(row->id, valid().id); // lower-case id from the backend equals the upper-case one
    const QJsonObject written = row->toJson();
    QStringList keys = written.keys();
    keys.sort();
    // Only keys that have values are written, so the null kind is left out.
    EXPECT_EQ(keys, (QStringList {u"body"_qs, u"category"_qs, u"id"_qs, u"title"_qs}));
    // Ids are written in upper case, whatever case they were read in.
    EXPECT_EQ(written.value(u"id"_qs).toString(), u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs);

    // Each must fail to read: category missing, category null, and tags given as a string instead
    // of an array.
    for (const char *bad : {R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"t","body":"b"})",
             R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"t","body":"b","category":null})",
             R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"t","body":"b","category":"story","tags":"x"})"}) {
        EXPECT_FALSE(CloudKnowledge::fromJson(parseJson(bad).value()).has_value()) << bad;
    }
}

TEST(CloudKnowledge, UploadLimits)
{
    // Each case edits a copy of valid() and states whether canUpload should accept it.
    struct Case {
        const char *name;
        std::function<void(CloudKnowledge &)> change;
        bool passes;
    };
    // The cases pin these limits. The title is 1 to 160 and not blank, with trailing blanks
    // counted (150 + 11 = 161 fails). The body is not empty, not only line breaks, and at most
    // 50000. There are up to 20 tags, none empty, with a single space allowed, and up to 20
    // questions of at most 500, none blank. Tag length counts characters: 64 flags pass and 65
    // fail, 32 kaGrin (64 characters) pass and 33 (66) fail.
    const Case cases[] = {
        {"valid", [](CloudKnowledge &) {}, true},
        {"title 160", [](CloudKnowledge &r) { r.title = QString(160, u'a'); }, true},
        {"title 161", [](CloudKnowledge &r) { r.title = QString(161, u'a'); }, false},
        {"title with trailing blanks", [](CloudKnowledge &r) { r.title = QString(150, u'a') + QString(11, u' '); },
            false},
        {"title blank", [](CloudKnowledge &r) { r.title = u" \u2028\t"_qs; }, false},
        {"title of a family emoji counts scalars", [](CloudKnowledge &r) { r.title = repeat(family, 32); }, true},
        {"title of 33 family emoji", [](CloudKnowledge &r) { r.title = repeat(family, 33); }, false},
        {"body empty", [](CloudKnowledge &r) { r.body.clear(); }, false},
        {"body of line breaks", [](CloudKnowledge &r) { r.body = u"\n\r\n\u0085"_qs; }, false},
        {"body 50000", [](CloudKnowledge &r) { r.body = QString(50000, u'b'); }, true},
        {"body 50001", [](CloudKnowledge &r) { r.body = QString(50001, u'b'); }, false},
        {"20 tags", [](CloudKnowledge &r) { r.tags = QStringList(20, u"t"_qs); }, true},
        {"21 tags", [](CloudKnowledge &r) { r.tags = QStringList(21, u"t"_qs); }, false},
        {"empty tag", [](CloudKnowledge &r) { r.tags = QStringList {QString()}; }, false},
        {"tag of a space", [](CloudKnowledge &r) { r.tags = QStringList {u" "_qs}; }, true},
        {"tag of 64 flags", [](CloudKnowledge &r) { r.tags = QStringList {repeat(flag, 64)}; }, true},
        {"tag of 65 flags", [](CloudKnowledge &r) { r.tags = QStringList {repeat(flag, 65)}; }, false},
        {"tag of 32 letters each with an emoji", [](CloudKnowledge &r) { r.tags = QStringList {repeat(kaGrin, 32)}; },
            true},
        {"tag of 33 letters each with an emoji", [](CloudKnowledge &r) { r.tags = QStringList {repeat(kaGrin, 33)}; },
            false},
        {"20 questions", [](CloudKnowledge &r) { r.related_questions = QStringList(20, u"q"_qs); }, true},
        {"21 questions", [](CloudKnowledge &r) { r.related_questions = QStringList(21, u"q"_qs); }, false},
        {"question 500", [](CloudKnowledge &r) { r.related_questions = QStringList {QString(500, u'q')}; }, true},
        {"question 501", [](CloudKnowledge &r) { r.related_questions = QStringList {QString(501, u'q')}; }, false},
        {"blank question", [](CloudKnowledge &r) { r.related_questions = QStringList {u"  "_qs}; }, false},
        {"kind note", [](CloudKnowledge &r) { r.kind = u"note"_qs; }, true},
        {"kind in other case", [](CloudKnowledge &r) { r.kind = u"Story"_qs; }, false},
        {"voice light polish", [](CloudKnowledge &r) { r.voice_preference = u"light polish"_qs; }, true},
        {"voice in other case", [](CloudKnowledge &r) { r.voice_preference = u"Outline"_qs; }, false},
        {"category note", [](CloudKnowledge &r) { r.category = u"note"_qs; }, false},
        {"category idea", [](CloudKnowledge &r) { r.category = u"idea"_qs; }, true},
    };
    // Beyond the length limits, kind and voice_preference accept only lower-case values, and
    // category rejects note even though kind accepts it.
    for (const Case &c : cases) {
        CloudKnowledge row = valid();
        c.change(row);
        EXPECT_EQ(row.canUpload(), c.passes) << c.name;
    }
}

TEST(CloudKnowledge, SameContentIgnoresIdentityStampsAndArchiveTimes)
{
    const CloudKnowledge base = valid();
    struct Case {
        const char *name;
        std::function<void(CloudKnowledge &)> change;
        bool same;
    };
    // An absent voice counts as preserve, and absent tags or questions count as empty lists, but
    // an absent kind differs from an empty one. Id and updated_at are ignored, while the title
    // text, archived state, section and tags all count.
    const Case cases[] = {
        {"absent vs preserve voice", [](CloudKnowledge &r) { r.voice_preference = u"preserve"_qs; }, true},
        {"absent vs empty tags", [](CloudKnowledge &r) { r.tags = QStringList {}; }, true},
        {"absent vs empty questions", [](CloudKnowledge &r) { r.related_questions = QStringList {}; }, true},
        {"absent vs empty kind", [](CloudKnowledge &r) { r.kind = QString(); }, false},
        {"other id and stamp",
            [](CloudKnowledge &r) {
                r.id = newUuid();
                r.updated_at = u"x"_qs;
            },
            true},
        {"decomposed title", [](CloudKnowledge &r) { r.title = u"Title\u0301"_qs; }, false},
        {"archived", [](CloudKnowledge &r) { r.archived_at = u"2024-01-01T00:00:00Z"_qs; }, false},
        {"section", [](CloudKnowledge &r) { r.section_id = newUuid(); }, false},
        {"tag order",
            [](CloudKnowledge &r) {
                r.tags = QStringList {u"a"_qs, u"b"_qs};
            },
            false},
    };
    // Checking both orders makes sure sameContent gives the same answer whichever row it is called
    // on.
    for (const Case &c : cases) {
        CloudKnowledge row = base;
        c.change(row);
        EXPECT_EQ(base.sameContent(row), c.same) << c.name;
        EXPECT_EQ(row.sameContent(base), c.same) << c.name;
    }

    // Composed and decomposed forms of the same accented title count as the same content but are
    // not equal rows, so sameContent normalises text that operator== compares as written.
    CloudKnowledge composed = base;
    composed.title = u"Caf\u00e9"_qs;
    CloudKnowledge decomposed = base;
    decomposed.title = u"Cafe\u0301"_qs;
    EXPECT_TRUE(composed.sameContent(decomposed));
    EXPECT_NE(composed, decomposed);

    // Only whether a row is archived matters, so two different archive times still match.
    CloudKnowledge one = base, two = base;
    one.archived_at = u"2024-01-01T00:00:00Z"_qs;
    two.archived_at = u"2025-01-01T00:00:00Z"_qs;
    EXPECT_TRUE(one.sameContent(two));
}

} // namespace cloud_knowledge_test
