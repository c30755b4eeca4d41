/*
 * Checks QuestionTracker, which holds an id, a revision and the text of the current question.
 * observe returns true when it starts a new identity; some relations instead raise the revision
 * and replace the text. Blank input changes nothing.
 */
#include "core/insights/QuestionTracker.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(QuestionTracker, BlankQuestionsChangeNothing)
{
    // A fresh tracker already has a non-null id and empty text.
    QuestionTracker tracker;
    const QUuid initial = tracker.id();
    EXPECT_FALSE(initial.isNull());
    // Blank input is ignored even with "new" and invalidation set.
    EXPECT_FALSE(tracker.observe(QStringLiteral("  \n\t "), u"new", true));
    EXPECT_EQ(tracker.id(), initial);
    EXPECT_TRUE(tracker.text().isEmpty());

    // The first real question starts an identity whatever the relation and flag.
    EXPECT_TRUE(tracker.observe(QStringLiteral("  What is a B-tree? "), u"same", false));
    EXPECT_NE(tracker.id(), initial);
    EXPECT_EQ(tracker.revision(), 0);
    // The text is kept as given, untrimmed.
    EXPECT_EQ(tracker.text(), QStringLiteral("  What is a B-tree? "));
}

TEST(QuestionTracker, RelationsAndInvalidation)
{
    struct Case {
        const char *question;
        const char16_t *relation;
        bool invalidates;
        bool started; // result
        bool revised; // revision raised by one, text replaced
    };
    // A question differing only in case and spacing is the same question, so it neither starts nor
    // revises, even as a follow-up with invalidation. A different question starts only with "new".
    // Relations match exact lower case, so "New" and "Follow_up" do nothing. "same" revises only
    // when invalidating, and "follow_up" always revises.
    const Case cases[] = {
        {"what   is a\nB-TREE?", u"new", false, false, false},
        {"what   is a\nB-TREE?", u"follow_up", true, false, false},
        {"How do you size the nodes?", u"new", false, true, false},
        {"How do you size the nodes?", u"New", false, false, false},
        {"How do you size the nodes?", u"Follow_up", false, false, false},
        {"How do you size the nodes?", u"same", false, false, false},
        {"How do you size the nodes?", u"same", true, false, true},
        {"How do you size the nodes?", u"follow_up", false, false, true},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh tracker holding the same first question.
        QuestionTracker tracker;
        ASSERT_TRUE(tracker.observe(QStringLiteral("What is a B-tree?"), u"same", false));
        const QUuid id = tracker.id();
        const QString question = QString::fromUtf8(c.question);
        EXPECT_EQ(tracker.observe(question, c.relation, c.invalidates), c.started) << c.question;
        if (c.started) {
            EXPECT_NE(tracker.id(), id);
            EXPECT_EQ(tracker.revision(), 0);
            EXPECT_EQ(tracker.text(), question);
        } else {
            EXPECT_EQ(tracker.id(), id) << c.question;
            EXPECT_EQ(tracker.revision(), c.revised ? 1 : 0) << c.question;
            EXPECT_EQ(tracker.text(), c.revised ? question : QStringLiteral("What is a B-tree?")) << c.question;
        }
    }
}
