#include "app/review/EvidenceEntryList.h"
#include "app/debug/LayoutCheck.h"

#include "support/AsyncTest.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace evidence_entry_list_test {

QList<ReviewEvent> events(int count, const QString &body = QStringLiteral("{\"step\": 1}"))
{
    QList<ReviewEvent> result;
    for (int i = 0; i < count; ++i)
        result.append(ReviewEvent(i, i * 2.0, QStringLiteral("request"), QStringLiteral("answer %1").arg(i), body));
    return result;
}

// The list in the column of a scrolling page, as the history sheet holds it.
struct Page {
    QScrollArea area;
    EvidenceEntryList *list = new EvidenceEntryList;

    explicit Page(QSize size = QSize(420, 300))
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(list);
        column->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(size);
        area.show();
        EXPECT_TRUE(settle()) << "the empty page settles";
    }

    // The column spans the page's viewport and the list has the height its entries need at
    // its width. The layouts that get there run on later turns of the loop.
    [[nodiscard]] bool settle() const
    {
        return test::waitForLayout(
            [this] {
                const QWidget *content = area.widget();
                const QMargins margins = content->layout()->contentsMargins();
                return content->width() == area.viewport()->width()
                    && list->width() == content->width() - margins.left() - margins.right()
                    && list->height() == list->heightForWidth(list->width());
            },
            std::chrono::seconds(5));
    }

    [[nodiscard]] int scrolled() const { return area.verticalScrollBar()->value(); }

    // Whether the title row of `row` lies inside the page's visible part.
    [[nodiscard]] bool inView(qsizetype row) const
    {
        const QRect title = list->titleRect(row).translated(list->mapTo(area.viewport(), QPoint(0, 0)));
        return area.viewport()->rect().contains(title);
    }
};

// Entries open and close from the mouse and the keyboard; the page scrolls to the entry the
// keyboard reaches, and an opened entry adds its id and body to the page's height.
TEST(EvidenceEntryList, OpensFromTheMouseAndTheKeyboardInsideTheScrollingPage)
{
    Page page;
    page.list->append(events(60));
    ASSERT_TRUE(page.settle());
    ASSERT_EQ(page.list->count(), 60);
    EXPECT_EQ(page.list->title(3), QStringLiteral("00:06 \u00b7 request \u00b7 answer 3"));
    EXPECT_EQ(page.list->height(), page.list->heightForWidth(page.list->width())) << "every entry is laid out";
    ASSERT_GT(page.area.verticalScrollBar()->maximum(), 0) << "the page scrolls, the list does not";
    const int closedHeight = page.list->height();

    QTest::mouseClick(page.list, Qt::LeftButton, {}, page.list->titleRect(1).center());
    ASSERT_TRUE(page.settle());
    EXPECT_TRUE(page.list->isOpen(1));
    EXPECT_EQ(page.list->current(), 1);
    ASSERT_NE(page.list->bodyText(1), nullptr);
    EXPECT_GT(page.list->height(), closedHeight);
    EXPECT_GE(page.list->bodyText(1)->y(), page.list->titleRect(1).bottom()) << "the body sits under its title";
    EXPECT_LE(page.list->bodyText(1)->geometry().bottom(), page.list->titleRect(2).top()) << "and above the next";
    QTest::mouseClick(page.list, Qt::LeftButton, {}, page.list->titleRect(1).center());
    ASSERT_TRUE(page.settle());
    EXPECT_FALSE(page.list->isOpen(1));
    EXPECT_EQ(page.list->height(), closedHeight);

    // Keys act on the current entry: arrows move, Space and Right open, Left closes.
    page.list->setFocus();
    QTest::keyClick(page.list, Qt::Key_Down);
    QTest::keyClick(page.list, Qt::Key_Space);
    EXPECT_EQ(page.list->current(), 2);
    EXPECT_TRUE(page.list->isOpen(2));
    QTest::keyClick(page.list, Qt::Key_Left);
    EXPECT_FALSE(page.list->isOpen(2));
    EXPECT_EQ(page.scrolled(), 0);
    QTest::keyClick(page.list, Qt::Key_End);
    QTest::keyClick(page.list, Qt::Key_Right);
    ASSERT_TRUE(page.settle());
    EXPECT_EQ(page.list->current(), 59);
    EXPECT_TRUE(page.list->isOpen(59));
    EXPECT_GT(page.scrolled(), 0);
    EXPECT_TRUE(page.inView(59));
    QTest::keyClick(page.list, Qt::Key_Home);
    EXPECT_EQ(page.scrolled(), 0);
    EXPECT_TRUE(page.inView(0));
}

// A body shows whole at any width: long lines wrap, every line shows, nothing scrolls
// inside the page, and the wheel over the body scrolls the page.
TEST(EvidenceEntryList, ABodyShowsWholeAndLeavesTheScrollingToThePage)
{
    const QString lines = QStringLiteral("{\n  \"question\": \"Tell me about a hard bug.\",\n  \"step\": 3\n}\n");
    const QString longLine
        = QStringLiteral("{\"context\": \"") + QStringLiteral("caching-").repeated(120) + QStringLiteral("\"}");
    Page page;
    page.list->append({ReviewEvent(0, 1, QStringLiteral("decision"), QStringLiteral("lines"), lines.repeated(8)),
        ReviewEvent(1, 2, QStringLiteral("request"), QStringLiteral("long"), longLine)});
    page.list->append(events(20));
    page.list->setOpen(0, true);
    page.list->setOpen(1, true);
    for (const int width : {420, 260, 700}) {
        page.area.resize(width, 300);
        ASSERT_TRUE(page.settle());
        for (const qsizetype row : {0, 1}) {
            QTextEdit *body = page.list->bodyText(row);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "width " << width << ", row " << row;
            EXPECT_EQ(body->horizontalScrollBar()->maximum(), 0) << "width " << width << ", row " << row;
            EXPECT_EQ(body->toPlainText(), row == 0 ? lines.repeated(8) : longLine);
        }
        EXPECT_EQ(page.list->height(), page.list->heightForWidth(page.list->width())) << "width " << width;
        const QStringList found = LayoutCheck::problems(&page.area);
        EXPECT_TRUE(found.isEmpty()) << "width " << width << ":\n" << found.join(u'\n').toStdString();
    }

    QTextEdit *body = page.list->bodyText(0);
    const QPointF inside(body->width() / 2.0, 10);
    QWheelEvent wheel(inside, body->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // As the window system delivers it to the widget under the pointer.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(body->viewport(), &wheel);
    EXPECT_GT(page.scrolled(), 0);
}

// A title too long for its row wraps onto more lines instead of being cut.
TEST(EvidenceEntryList, ALongTitleWrapsInItsRow)
{
    Page page(QSize(300, 300));
    page.list->append({ReviewEvent(0, 1, QStringLiteral("decision"),
                           QStringLiteral("Answer sent after the interviewer asked a follow-up about the cache"), {}),
        ReviewEvent(1, 2, QStringLiteral("decision"), QStringLiteral("short"), {})});
    ASSERT_TRUE(page.settle());
    const int oneLine = page.list->titleRect(1).height();
    EXPECT_GT(page.list->titleRect(0).height(), oneLine);
    page.area.resize(1600, 300);
    ASSERT_TRUE(page.settle());
    EXPECT_EQ(page.list->titleRect(0).height(), oneLine);
}

// Thousands of events are rows of one widget: none of them carries a widget until opened.
TEST(EvidenceEntryList, ClosedEntriesCarryNoWidgets)
{
    Page page;
    const QList<ReviewEvent> second = events(4000);
    page.list->append(events(4000));
    page.list->append(second);
    ASSERT_TRUE(page.settle());
    EXPECT_EQ(page.list->count(), 8000);
    EXPECT_TRUE(page.list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    page.list->setOpen(7999, true);
    EXPECT_EQ(page.list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 2);
    ASSERT_NE(page.list->eventLabel(7999), nullptr);
    EXPECT_EQ(page.list->eventLabel(7999)->text(), QStringLiteral("Event ") + second.last().id);
    page.list->setOpen(7999, false);
    EXPECT_TRUE(page.list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
}

} // namespace evidence_entry_list_test
