/*
 * Tests the state behind the sheet that imports a resume from a file. Each begin(id) starts a read
 * tagged with that id, and succeed or fail take effect only for the latest id before close. A
 * newer begin hides any loaded text and clears the error. Saving needs loaded text plus a title
 * and text within limits counted in Unicode scalars. item(id) turns the trimmed title and text
 * into a knowledge item with a fixed kind and defaults.
 */
#include "app/library/ResumeImportState.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace resume_import_state_test {

const QUuid first = QUuid::fromString(u"11111111-1111-4111-8111-111111111111"_qs);
const QUuid second = QUuid::fromString(u"22222222-2222-4222-8222-222222222222"_qs);

// Builds an imported resume with an optional warning, which the state shows after a success.
ImportedResume resume(const QString &title, const QString &text, std::optional<QString> warning = std::nullopt)
{
    return ImportedResume {title, text, std::move(warning)};
}

TEST(ResumeImportStateTest, StatesOfTheSheet)
{
    ResumeImportState state;
    EXPECT_EQ(state.chooseLabel(), u"Choose file…"_qs);
    EXPECT_FALSE(state.canSave());

    state.begin(first);
    EXPECT_TRUE(state.loading);
    EXPECT_FALSE(state.canSave());
    // The warning travels from the imported resume into the state, and the chooser label switches
    // to the wording for another file.
    state.succeed(first, resume(u"Jane"_qs, u"Text"_qs, u"Check it"_qs), false);
    EXPECT_FALSE(state.loading);
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(state.warning, u"Check it"_qs);
    EXPECT_EQ(state.chooseLabel(), u"Choose another file…"_qs);
    EXPECT_TRUE(state.canSave());

    // A second file hides the first text at once; its failure does not bring it back.
    state.begin(second);
    EXPECT_FALSE(state.loaded);
    EXPECT_FALSE(state.canSave());
    state.fail(second, u"This file could not be read."_qs);
    EXPECT_FALSE(state.loading);
    EXPECT_FALSE(state.loaded);
    EXPECT_EQ(state.error, u"This file could not be read."_qs);
    // With nothing loaded, the chooser label returns to its first-file wording.
    EXPECT_EQ(state.chooseLabel(), u"Choose file…"_qs);
    EXPECT_FALSE(state.canSave());

    // Choosing again clears the message.
    state.begin(first);
    EXPECT_TRUE(state.error.isEmpty());
}

TEST(ResumeImportStateTest, StaleAndCancelledOutcomesAreDropped)
{
    ResumeImportState state;
    // Only the second read counts, so outcomes tagged with the first id are ignored and the state
    // keeps loading.
    state.begin(first);
    state.begin(second);
    state.succeed(first, resume(u"Old"_qs, u"Old"_qs), false);
    state.fail(first, u"old failure"_qs);
    EXPECT_TRUE(state.loading);
    EXPECT_FALSE(state.loaded);
    EXPECT_TRUE(state.error.isEmpty());

    // A success for the current read with the flag set ends loading without loading the text.
    state.succeed(second, resume(u"New"_qs, u"New"_qs), true);
    EXPECT_FALSE(state.loaded);
    EXPECT_FALSE(state.loading);

    state.begin(first);
    // After close, a failure for the read that was current is dropped, so no message appears.
    state.close();
    state.fail(first, u"Cancelled."_qs);
    EXPECT_TRUE(state.error.isEmpty());
}

struct SaveCase {
    const char *name;
    QString title;
    QString text;
    bool canSave;
};

TEST(ResumeImportStateTest, SaveNeedsATitleAndTextWithinTheirLimits)
{
    // An e followed by a combining acute is one visible character but two scalars, so 40 of them
    // add 80 scalars.
    const QString accent = u"e\u0301"_qs;
    // The title limit is 160 scalars and the text limit is 50,000; 120 plus 80 gives 200, over the
    // title limit. Blank-only fields fail. Trailing line breaks count, so 49,999 characters plus
    // two breaks exceed the text limit. An emoji, two UTF-16 units, counts once.
    const QList<SaveCase> cases {
        {"plain", u"Jane"_qs, u"Text"_qs, true},
        {"title of spaces", u"   "_qs, u"Text"_qs, false},
        {"text of line breaks", u"Jane"_qs, u"\n\n\r\n"_qs, false},
        {"title of 160 scalars", QString(160, u'a'), u"Text"_qs, true},
        {"160 characters but 200 scalars", QString(120, u'a') + accent.repeated(40), u"Text"_qs, false},
        {"text of 50,000 scalars", u"Jane"_qs, QString(50'000, u'x'), true},
        {"trailing blank lines count", u"Jane"_qs, QString(49'999, u'x') + u"\n\n"_qs, false},
        {"emoji count once", u"Jane"_qs, u"😀"_qs.repeated(50'000), true},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResumeImportState state;
        state.begin(first);
        // Each case first loads something, so that only the title and text decide.
        state.succeed(first, resume(u"x"_qs, u"x"_qs), false);
        state.title = c.title;
        state.text = c.text;
        EXPECT_EQ(state.canSave(), c.canSave);
    }
}

TEST(ResumeImportStateTest, CounterAndSavedItem)
{
    ResumeImportState state;
    // a, b, the emoji and the two trailing line breaks make five scalars.
    state.text = u"ab😀\n\n"_qs;
    EXPECT_EQ(state.counterText(), u"5 / 50,000 characters"_qs);
    state.text = QString(12'345, u'x');
    // The count has no thousands separator, while the limit has one.
    EXPECT_EQ(state.counterText(), u"12345 / 50,000 characters"_qs);

    state.title = u"  Jane — EM \n"_qs;
    state.text = u"\n Body \n\n"_qs;
    // The title and body are trimmed of surrounding spaces and line breaks; the item is selected
    // and its optional fields stay empty.
    const KnowledgeItem item = state.item(first);
    EXPECT_EQ(item.id, first);
    EXPECT_EQ(item.title, u"Jane — EM"_qs);
    EXPECT_EQ(item.body, u"Body"_qs);
    EXPECT_TRUE(item.selected);
    EXPECT_EQ(item.kind, u"resume"_qs);
    EXPECT_EQ(item.voicePreference, u"preserve"_qs);
    EXPECT_EQ(item.storedCategory, u"idea"_qs);
    EXPECT_EQ(item.tags, std::nullopt);
    EXPECT_EQ(item.sectionID, std::nullopt);
    EXPECT_EQ(item.relatedQuestions, std::nullopt);
    EXPECT_EQ(item.directoryPath, std::nullopt);
}

} // namespace resume_import_state_test
