/*
 * Tests the splitter that lays out keyed columns side by side with drag handles between them and
 * stores the first two columns' weights in QSettings under liveKey and quickKey. SetUp removes
 * both keys so each test starts from the default weights, and the columns helper makes one empty
 * child widget per key. The tests check geometry, drags and key presses on handles, persistence
 * across views, and the fall-back to defaults for bad stored values.
 */
#include "app/panel/InsightSplitView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace brivane;

namespace insight_split_view_test {

class InsightSplitViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings settings;
        settings.remove(QString::fromLatin1(InsightSplitView::liveKey));
        settings.remove(QString::fromLatin1(InsightSplitView::quickKey));
    }

    static QList<InsightSplitView::Column> columns(InsightSplitView &split, const QStringList &keys)
    {
        QList<InsightSplitView::Column> result;
        // The widgets are children of the split, which deletes them with itself.
        for (const QString &key : keys)
            result.append({key, new QWidget(&split)});
        return result;
    }
};

TEST_F(InsightSplitViewTest, LaysOutColumnsAndHandles)
{
    InsightSplitView split;
    split.resize(940, 300);
    const auto three = columns(split, {QStringLiteral("live"), QStringLiteral("quick"), QStringLiteral("insights")});
    split.setColumns(three);
    ASSERT_EQ(split.handles().size(), 2);
    // Of 940 points, two 7-point handles leave 926 to share by weight; the first column gets 0.30
    // of 926, 277.8, rounded to 278, and its handle starts there.
    EXPECT_EQ(three[0].view->geometry(), QRect(0, 0, 278, 300));
    EXPECT_EQ(split.handles()[0]->geometry(), QRect(278, 0, 7, 300));
    // The second column starts right after the 7-point handle: 278 + 7.
    EXPECT_EQ(three[1].view->x(), 285);
    EXPECT_EQ(three[2].view->geometry().right(), 939);
    EXPECT_EQ(split.handles()[0]->accessibleName(), QStringLiteral("Resize columns"));
    EXPECT_EQ(split.handles()[0]->cursor().shape(), Qt::SplitHCursor);

    // With one column there are no handles, it takes the full width, and columns no longer listed
    // are hidden.
    split.setColumns({three[1]});
    EXPECT_TRUE(split.handles().isEmpty());
    EXPECT_EQ(three[1].view->geometry(), QRect(0, 0, 940, 300));
    EXPECT_TRUE(three[0].view->isHidden());
}

TEST_F(InsightSplitViewTest, DraggingAHandleResizesItsNeighboursAndPersists)
{
    InsightSplitView split;
    split.resize(940, 300);
    const auto three = columns(split, {QStringLiteral("live"), QStringLiteral("quick"), QStringLiteral("insights")});
    split.setColumns(three);
    split.show();

    // The handle moves with the drag, so the translation is measured on the screen.
    QWidget *handle = split.handles()[0];
    auto send = [handle](QEvent::Type type, double screenX, Qt::MouseButtons buttons) {
        // Only the screen x changes between events; the local point stays at (3, 100).
        QMouseEvent event(type, QPointF(3, 100), QPointF(screenX, 500), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, 1000, Qt::LeftButton);
    send(QEvent::MouseMove, 1050, Qt::LeftButton);
    send(QEvent::MouseMove, 1093, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 1093, Qt::NoButton);
    // The drag moved 93 points (1093 - 1000), a share of 93/926 that live gains and quick loses,
    // so their sum stays 0.62.
    const double moved = 0.30 + 93.0 / 926.0;
    EXPECT_NEAR(split.weights().live, moved, 1e-9);
    EXPECT_NEAR(split.weights().quick, 0.62 - moved, 1e-9);
    EXPECT_NEAR(split.weights().weight(u"insights"), 0.38, 1e-9); // the third column keeps its width

    QSettings settings;
    // The dragged weight is already stored once the drag is over.
    EXPECT_NEAR(settings.value(QString::fromLatin1(InsightSplitView::liveKey)).toDouble(), moved, 1e-9);

    // A new view reads the stored weights.
    InsightSplitView again;
    EXPECT_NEAR(again.weights().live, moved, 1e-9);

    // The keyboard moves a handle too.
    const double quickBefore = split.weights().quick;
    QTest::keyClick(split.handles()[1], Qt::Key_Left);
    // One Left key moves the second handle 10 points, so quick loses 10/926.
    EXPECT_NEAR(split.weights().quick, quickBefore - 10.0 / 926.0, 1e-9);

    // Far drags stop at 140 points.
    split.dragHandle(1, -2000, true);
    EXPECT_NEAR(split.columnWidths()[1], 140, 1e-6);
}

TEST_F(InsightSplitViewTest, BadStoredWeightsReadAsDefaults)
{
    QSettings settings;
    // A non-numeric live weight and a quick weight of 3.5 are stored; with these, the view's
    // weights equal a default ColumnWeights.
    settings.setValue(QString::fromLatin1(InsightSplitView::liveKey), QStringLiteral("wide"));
    settings.setValue(QString::fromLatin1(InsightSplitView::quickKey), 3.5);
    InsightSplitView split;
    EXPECT_EQ(split.weights(), ColumnWeights {});
}

} // namespace insight_split_view_test
