/*
 * Tests a scrolling text view that is fed whole styled-text snapshots through apply(text, token).
 * The view stays at the end while it is following. Once the reader scrolls more than a small
 * distance up, it keeps their place. When the token changes, it jumps back to the end. Each test
 * moves the vertical scroll bar directly and counts followChanged reports with a QSignalSpy,
 * calling processEvents to catch reports that only arrive after an update has finished.
 */
#include "app/panel/NativeStreamView.h"
#include "app/panel/StreamFormatting.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace brivane;

namespace native_stream_view_test {

StyledText lines(int count, const QString &prefix = QStringLiteral("Line"))
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += prefix + u' ' + QString::number(i) + u'\n';
    return StreamFormatting::piece(text, 13, false, false);
}

class NativeStreamViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view is sized and shown so its text area is laid out and the scroll bar has a real
        // range to check against.
        view.resize(320, 240);
        view.show();
    }

    QScrollBar *bar() const { return view.textView()->verticalScrollBar(); }
    // Zero means the view sits exactly at the end of the text.
    int distanceFromBottom() const { return bar()->maximum() - bar()->value(); }

    NativeStreamView view;
};

TEST_F(NativeStreamViewTest, ShowsNewTextFromTheEndWithoutReporting)
{
    // The spy is attached before the first apply, so the initial move to the end is shown to
    // report nothing.
    QSignalSpy reports(&view, &NativeStreamView::followChanged);
    view.apply(lines(80), 0);
    EXPECT_GT(bar()->maximum(), 0);
    EXPECT_EQ(distanceFromBottom(), 0);
    view.apply(lines(120), 0);
    EXPECT_EQ(distanceFromBottom(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 0);
    EXPECT_TRUE(view.follows());
}

TEST_F(NativeStreamViewTest, ScrollingAwayStopsFollowingAndKeepsThePlace)
{
    view.apply(lines(80), 0);
    QSignalSpy reports(&view, &NativeStreamView::followChanged);

    // Sitting 27 below the maximum still counts as following and 28 does not, which pins the
    // threshold between those two distances.
    bar()->setValue(bar()->maximum() - 27);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.takeFirst().at(0).toBool());
    EXPECT_TRUE(view.follows());

    bar()->setValue(bar()->maximum() - 28);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports.takeFirst().at(0).toBool());

    // The value is recorded before more text arrives, to show that growth below the reader leaves
    // their position unchanged.
    const int place = bar()->value();
    view.apply(lines(160), 0);
    EXPECT_EQ(bar()->value(), place);
    EXPECT_GT(distanceFromBottom(), 28);
    EXPECT_FALSE(view.follows());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 0);

    // Scrolling back near the end follows again.
    bar()->setValue(bar()->maximum() - 5);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.takeFirst().at(0).toBool());
    view.apply(lines(200), 0);
    EXPECT_EQ(distanceFromBottom(), 0);
}

TEST_F(NativeStreamViewTest, JumpTokenReturnsToTheEndAndReportsOnceAfterwards)
{
    const StyledText text = lines(80);
    view.apply(text, 0);
    bar()->setValue(0);
    ASSERT_FALSE(view.follows());
    QSignalSpy reports(&view, &NativeStreamView::followChanged);

    // Identical text with a changed token still forces a jump to the end; the follow report is
    // queued, so it appears only after processEvents.
    view.apply(text, 1); // same content, new token
    EXPECT_EQ(distanceFromBottom(), 0);
    EXPECT_TRUE(view.follows());
    EXPECT_EQ(reports.size(), 0); // reported after the update, not during it
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.takeFirst().at(0).toBool());

    // Repeating the last token is not a change, so nothing moves and nothing is reported.
    view.apply(text, 1); // nothing new
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 0);

    view.apply(text, 5); // any different value jumps exactly once
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1);
}

// A first token of 3 differs from the token the view starts with, while a first token of 0 (as in
// the tests above) does not jump or report.
TEST_F(NativeStreamViewTest, NonZeroFirstTokenJumpsOnTheFirstUpdate)
{
    QSignalSpy reports(&view, &NativeStreamView::followChanged);
    view.apply(lines(80), 3);
    EXPECT_EQ(distanceFromBottom(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(NativeStreamViewTest, ShortTextStaysAtTheTop)
{
    view.apply(lines(2), 0);
    EXPECT_EQ(bar()->maximum(), 0);
    EXPECT_EQ(bar()->value(), 0);
    // The last line's trailing newline does not appear in the document's plain text, hence
    // chopped(1).
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("Line 0\nLine 1\n").chopped(1));
}

TEST_F(NativeStreamViewTest, TextIsSelectableButNotEditable)
{
    view.apply(lines(3), 0);
    QTextEdit *text = view.textView();
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Selection is allowed but link activation is not, so clicks in the stream never open
    // anything.
    EXPECT_FALSE(text->textInteractionFlags() & Qt::LinksAccessibleByMouse);
}

} // namespace native_stream_view_test
