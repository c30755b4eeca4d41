/*
 * Checks ScreenTextPolicy's static helpers on recognized screen text: dropping window and meeting
 * chrome such as clocks and control labels, picking a reason label for the image case or none, and
 * deciding whether screen text bears on a spoken question.
 */
#include "core/policy/ScreenTextPolicy.h"

#include <gtest/gtest.h>

using namespace brivane;

// Clock and control-label lines go, and tabs and runs of spaces inside a line collapse to one.
// Lines that are empty or blank merge into one empty line, and "leave  MEETING" shows that labels
// match after case and space folding.
TEST(ScreenTextPolicy, NormalizedDropsChromeAndCollapsesSpace)
{
    EXPECT_EQ(ScreenTextPolicy::normalized(QStringLiteral("  let x =   1 \n12:05 PM\nShare Screen")),
        QStringLiteral("let x = 1"));
    EXPECT_EQ(ScreenTextPolicy::normalized(QStringLiteral("a\n\n   \nB\tC\n10:42:07 am\nleave  MEETING")),
        QStringLiteral("a\n\nB C"));
    EXPECT_EQ(ScreenTextPolicy::normalized(QString()), QString());
}

TEST(ScreenTextPolicy, Chrome)
{
    // A clock time, with optional seconds and am/pm, is chrome only when it fills the whole line,
    // so "123:45" and "9:41 today" are kept. Labels match as whole words, so "Mute" is chrome and
    // "Muted" is not.
    const std::pair<const char *, bool> cases[] = {
        {"9:41", true},
        {"10:42:07 am", true},
        {" 12:05PM\n", true},
        {"Muted", false},
        {"Mute", true},
        {"New Tab", true},
        {"123:45", false},
        {"9:41 today", false},
        {"Exit full screen", true},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(ScreenTextPolicy::isChrome(QString::fromUtf8(line)), expected) << line;
}

TEST(ScreenTextPolicy, ImageReason)
{
    // The full sentence is 42 characters. left(41) is the shortest uncertain text that yields the
    // OCR reason, and left(40) yields none.
    const QString sentence41 = QStringLiteral("The quick brown fox jumps over a lazy dog."); // 42
    struct Case {
        QString text;
        bool uncertain;
        bool manual;
        const char *expected;
    };
    // A manual request returns its own reason even for text that would otherwise read as code.
    // Without uncertainty, plain prose yields no reason at any length.
    const Case cases[] = {
        {QStringLiteral("x == y"), false, true, "Explicit screen reading"},
        {QStringLiteral("x == y"), false, false, "Code structure and symbols"},
        {QStringLiteral("SELECT id FROM users"), false, false, "Code structure and symbols"},
        {QStringLiteral("Big O(n log n)"), false, false, "Code structure and symbols"},
        {QStringLiteral("{\"name\": 1}"), false, false, "Code structure and symbols"},
        {QStringLiteral("System Architecture"), false, false, "Diagram or spatial structure"},
        {QStringLiteral("系统架构"), false, false, "Diagram or spatial structure"},
        {sentence41.left(41), true, false, "OCR uncertainty"},
        {sentence41.left(40), true, false, nullptr},
        {sentence41.left(41), false, false, nullptr},
    };
    for (const Case &c : cases) {
        const auto reason = ScreenTextPolicy::imageReason(c.text, c.uncertain, c.manual);
        // ASSERT ends the row before an empty optional could be dereferenced.
        ASSERT_EQ(reason.has_value(), c.expected != nullptr) << c.text.toStdString();
        if (c.expected) {
            EXPECT_EQ(*reason, QString::fromUtf8(c.expected)) << c.text.toStdString();
        }
    }
}

// A question is relevant when one of its content words appears whole in the text, ignoring case
// ("caching" matches "Caching" but not "cache"). Common words alone, as in "What would you do?",
// don't count. A question that itself refers to what is shown, in English or Chinese, makes any
// text relevant.
TEST(ScreenTextPolicy, Relevance)
{
    struct Case {
        const char *question;
        const char *text;
        bool expected;
    };
    const Case cases[] = {
        {"Can you explain the caching layer?", "Caching: write-through", true},
        {"Can you explain the caching layer?", "cache miss rate", false},
        {"What would you do?", "What would you do with this there", false},
        {"Look at the code here", "anything", true},
        {"这段代码有什么问题", "anything", true},
        {"Which database would you choose?", "Choose a DATABASE", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenTextPolicy::relevant(QString::fromUtf8(c.question), QString::fromUtf8(c.text)), c.expected)
            << c.question << " | " << c.text;
}
