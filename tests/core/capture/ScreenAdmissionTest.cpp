/*
 * Tests for ScreenAdmission, which decides whether a new reading of the screen's text is passed on
 * and whether it also makes the current answer stale. Each receive call takes the text, an
 * optional picture identity, an optional reason for the picture and a manual flag, and returns a
 * Decision of {admitted, invalidatesAnswer}. Admitted text is stored in normalised form as
 * previous, and an admitted picture's identity is stored in visualIdentity. Each case therefore
 * depends on the calls made before it on the same instance.
 */
#include "core/capture/ScreenAdmission.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace screen_admission_test {

const QString code = QStringLiteral("Code structure and symbols");
const QString diagram = QStringLiteral("Diagram or spatial structure");

// Twenty distinct words; `replaced` of them swapped for new ones.
QString words(int replaced)
{
    QStringList list;
    // Replaced words carry the index too, so no fresh%1 ever matches a word%1, and words(n) shares
    // exactly 20 − n words with words(0).
    for (int i = 0; i < 20; ++i)
        list << (i < replaced ? QStringLiteral("fresh%1").arg(i) : QStringLiteral("word%1").arg(i));
    return list.join(QLatin1Char(' '));
}

using Decision = ScreenAdmission::Decision;

TEST(ScreenAdmissionTest, FirstObservationIsAdmitted)
{
    struct Case {
        QString text;
        bool manual;
        Decision expected;
    };
    // The first reading is always admitted. It invalidates the answer only when it is manual or
    // when the text reads as a task, as the third case's phrasing does.
    const QList<Case> cases {
        {QStringLiteral("Tell me about a project you led"), false, {true, false}},
        {QStringLiteral("Tell me about a project you led"), true, {true, true}},
        {QStringLiteral("Given an array of integers"), false, {true, true}},
    };
    for (const Case &c : cases) {
        ScreenAdmission admission;
        EXPECT_EQ(admission.receive(c.text, std::nullopt, std::nullopt, c.manual), c.expected) << c.text.toStdString();
        EXPECT_EQ(admission.previous, c.text);
    }
}

TEST(ScreenAdmissionTest, SameTextOnlyWhenManualOrTheDiagramChanged)
{
    ScreenAdmission admission;
    const QString text = QStringLiteral("Service A calls Service B");
    (void)admission.receive(text, QStringLiteral("v1"), diagram, false);

    // The text and identity are the same as the admitted reading, so it is refused.
    EXPECT_EQ(admission.receive(text, QStringLiteral("v1"), diagram, false), (Decision {false, false}));
    // A new identity with the diagram reason admits the unchanged text and replaces the answer.
    EXPECT_EQ(admission.receive(text, QStringLiteral("v2"), diagram, false), (Decision {true, true}));
    EXPECT_EQ(admission.visualIdentity, QStringLiteral("v2"));
    EXPECT_EQ(admission.receive(text, QStringLiteral("v2"), diagram, true), (Decision {true, true}));
    // Other reasons never count as a picture change.
    EXPECT_EQ(admission.receive(text, QStringLiteral("v3"), QStringLiteral("OCR uncertainty"), false),
        (Decision {false, false}));
    EXPECT_EQ(admission.receive(text, QStringLiteral("v3"), QStringLiteral("Explicit screen reading"), false),
        (Decision {false, false}));
    // Code pictures only while the text still looks like code.
    EXPECT_EQ(admission.receive(text, QStringLiteral("v4"), code, false), (Decision {false, false}));
    // A refused picture leaves visualIdentity at the last admitted one, here v2 rather than v4.
    EXPECT_EQ(admission.visualIdentity, QStringLiteral("v2"));
}

TEST(ScreenAdmissionTest, WordOverlapDecidesBetweenSimilarScreens)
{
    // Twenty words against twenty: 16 shared is 0.8, 14 shared is 0.7.
    struct Case {
        int replaced;
        Decision expected;
    };
    // Shared fractions: 4 replaced gives 16/20 = 0.8 and 5 gives 15/20 = 0.75, and both are
    // refused. 6 gives 14/20 = 0.7 and is admitted, so the cut lies above 0.7 and no higher than
    // 0.75.
    for (const Case &c : {Case {4, {false, false}}, Case {5, {false, false}}, Case {6, {true, false}}}) {
        ScreenAdmission admission;
        (void)admission.receive(words(0), std::nullopt, std::nullopt, false);
        EXPECT_EQ(admission.receive(words(c.replaced), std::nullopt, std::nullopt, false), c.expected) << c.replaced;
        // previous moves to the new text only when that text was admitted.
        EXPECT_EQ(admission.previous == words(c.replaced), c.expected.admitted);
    }
}

TEST(ScreenAdmissionTest, TaskLinesReplaceTheAnswer)
{
    const QString base = words(0);
    struct Case {
        const char *name;
        QString before;
        QString after;
        bool invalidates;
    };
    // Each after adds one line to twenty shared words, so word overlap alone would refuse it. Only
    // a line that reads as a task, or a closing brace under code, admits it.
    const QList<Case> cases {
        {"English task phrasing", base, base + QStringLiteral("\nGiven an array of integers"), true},
        {"Chinese input heading", base, base + QStringLiteral("\n输入：nums"), true},
        {"closing brace in code", base + QStringLiteral("\nif (a == b)"), base + QStringLiteral("\nif (a == b)\n}"),
            true},
        {"closing brace without code", base, base + QStringLiteral("\n}"), false},
        {"a changed plain line", base, base + QStringLiteral("\nplain"), false},
    };
    for (const Case &c : cases) {
        ScreenAdmission admission;
        (void)admission.receive(c.before, std::nullopt, std::nullopt, false);
        const Decision decision = admission.receive(c.after, std::nullopt, std::nullopt, false);
        EXPECT_EQ(decision.invalidatesAnswer, c.invalidates) << c.name;
        // Admission and invalidation go together here: a task line does both, and any other extra
        // line does neither.
        EXPECT_EQ(decision.admitted, c.invalidates) << c.name;
    }
}

TEST(ScreenAdmissionTest, ComparesNormalisedText)
{
    ScreenAdmission admission;
    (void)admission.receive(
        QStringLiteral("  let x =   1 \n12:05 PM\nShare Screen"), std::nullopt, std::nullopt, false);
    // Surrounding and repeated spaces collapse, and the clock and Share Screen lines are dropped
    // before the text is stored.
    EXPECT_EQ(admission.previous, QStringLiteral("let x = 1"));
    // The plain form then equals previous, so it is refused as a repeat.
    EXPECT_EQ(
        admission.receive(QStringLiteral("let x = 1"), std::nullopt, std::nullopt, false), (Decision {false, false}));
}

} // namespace screen_admission_test
