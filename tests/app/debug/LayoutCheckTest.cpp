/*
 * Checks that LayoutCheck::problems reports text its widget cuts off, an unescaped "&" on a
 * button, and read-only views or pages that scroll inside another scroll area, while leaving sound
 * layouts and deliberate scrolling alone. Each case builds its widgets into a fresh 300×200
 * window, shows it, flushes pending layout requests and only then runs the check, so the geometry
 * it inspects is settled. A second test runs problemsAtMinimumSize, which reports faults at the
 * window's minimum size with a size prefix and leaves the window and its content at their former
 * sizes.
 */
#include "app/debug/LayoutCheck.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace brivane;

namespace layout_check_test {

// A word-wrapped label owned by the given parent, so the case's window deletes it.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// `content` in a column inside a scrolling page that fills the window.
void inPage(QWidget *window, QWidget *content)
{
    // The outer area covers the whole window, and with widget resizing on, the page takes its
    // width. The stretch under the content keeps the content at the top and at its own height.
    auto *outer = new QScrollArea(window);
    outer->setGeometry(window->rect());
    outer->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(content);
    column->addStretch(1);
    outer->setWidget(page);
}

// Long enough that at 300 pixels wide the wrapped label needs more than one line.
const QString sentence = QStringLiteral("No deeper analysis was used in this session, and this line wraps twice.");

// Each fault a person would see is found, and a sound layout has none.
TEST(LayoutCheck, FindsCutTextsShortcutMarkersAndNestedScrolling)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *)> build;
        QString expected; // a part of the one fault found; empty: none
    };
    const QList<Case> cases {
        {"a wrapped label in a column",
            [](QWidget *window) { (new QVBoxLayout(window))->addWidget(wrapped(sentence, window)); }, {}},
        {"a wrapped label held to one line",
            [](QWidget *window) {
                QLabel *label = wrapped(sentence, window);
                // One font line of height cannot hold the wrapped sentence, so the label cuts its
                // text.
                label->setFixedHeight(label->fontMetrics().height());
                (new QVBoxLayout(window))->addWidget(label);
            },
            QStringLiteral("is cut")},
        {"a single-line label narrower than its text",
            [](QWidget *window) {
                auto *label = new QLabel(sentence, window);
                // A 60×20 box without a layout is far narrower than the sentence on one line.
                label->setGeometry(0, 0, 60, 20);
            },
            QStringLiteral("is cut")},
        {"outside text with an \"&\" on a button",
            [](QWidget *window) { (new QVBoxLayout(window))->addWidget(new QPushButton(QStringLiteral("R&D"))); },
            QStringLiteral("shortcut marker")},
        {"an escaped \"&\"",
            [](QWidget *window) { (new QVBoxLayout(window))->addWidget(new QPushButton(QStringLiteral("R&&D"))); }, {}},
        {"a page scrolling inside the page area",
            [](QWidget *window) {
                // The inner scroll area named "page" becomes the outer one's widget, so a page
                // scrolls inside a page.
                auto *outer = new QScrollArea(window);
                outer->setGeometry(window->rect());
                outer->setWidgetResizable(true);
                auto *inner = new QScrollArea;
                inner->setObjectName(QStringLiteral("page"));
                outer->setWidget(inner);
            },
            QStringLiteral("scrolls inside another scrolling area")},
        {"a list that scrolls inside the page area",
            [](QWidget *window) {
                auto *list = new QListWidget;
                list->setObjectName(QStringLiteral("events"));
                // Fifty items do not fit in 120 pixels, so the list scrolls. The fault names the
                // class and the object name in quotes.
                list->setMinimumHeight(120);
                for (int i = 0; i < 50; ++i)
                    list->addItem(QStringLiteral("Event %1").arg(i));
                inPage(window, list);
            },
            QStringLiteral("QListWidget \"events\" scrolls inside another scrolling area")},
        {"a read-only text that scrolls inside the page area",
            [](QWidget *window) {
                // Forty lines are more than 60 pixels can show, and read-only text that scrolls
                // inside the page is a fault.
                auto *text = new QPlainTextEdit(QStringLiteral("line\n").repeated(40));
                text->setReadOnly(true);
                text->setMinimumHeight(60);
                inPage(window, text);
            },
            QStringLiteral("QPlainTextEdit")},
        {"a field the user types into",
            [](QWidget *window) {
                // The same text left editable is not reported.
                auto *text = new QPlainTextEdit(QStringLiteral("line\n").repeated(40));
                text->setMinimumHeight(60);
                inPage(window, text);
            },
            {}},
        {"a text with its scroll bars off that still holds more than it shows",
            [](QWidget *window) {
                auto *text = new QTextEdit;
                text->setPlainText(QStringLiteral("line\n").repeated(40));
                text->setReadOnly(true);
                // With its vertical scroll bar off, the text still holds more than it shows, so it
                // is still reported.
                text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                text->setMinimumHeight(60);
                inPage(window, text);
            },
            QStringLiteral("QTextEdit")},
        {"a text with its scroll bars off shown whole",
            [](QWidget *window) {
                auto *text = new QTextEdit;
                text->setPlainText(QStringLiteral("one\ntwo"));
                text->setReadOnly(true);
                text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                // Six lines of height hold the two lines whole, so nothing is hidden.
                text->setMinimumHeight(text->fontMetrics().lineSpacing() * 6);
                inPage(window, text);
            },
            {}},
        {"a text that scrolls only sideways",
            [](QWidget *window) {
                auto *text = new QPlainTextEdit(QStringLiteral("x").repeated(400));
                text->setReadOnly(true);
                // The 400-character line without wrapping scrolls only sideways, with vertical
                // scrolling off, and this is not reported.
                text->setLineWrapMode(QPlainTextEdit::NoWrap);
                text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                text->setMinimumHeight(text->fontMetrics().lineSpacing() * 4);
                inPage(window, text);
            },
            {}},
        {"a text filling a frame of fixed height",
            [](QWidget *window) {
                auto *frame = new QWidget;
                // A parent of fixed height bounds the text that fills it, and this case is not
                // reported.
                frame->setFixedHeight(120);
                auto *text = new QTextEdit(frame);
                text->setPlainText(QStringLiteral("line\n").repeated(40));
                text->setReadOnly(true);
                (new QVBoxLayout(frame))->addWidget(text);
                inPage(window, frame);
            },
            {}},
        {"a box of fixed height that scrolls on purpose",
            [](QWidget *window) {
                auto *outer = new QScrollArea(window);
                outer->setGeometry(window->rect());
                outer->setWidgetResizable(true);
                auto *holder = new QWidget;
                auto *inner = new QScrollArea(holder);
                // A scroll area given a fixed height inside the page is accepted as deliberate.
                inner->setFixedHeight(120);
                outer->setWidget(holder);
            },
            {}},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.resize(300, 200);
        c.build(&window);
        window.show();
        // Posted layout requests are delivered before the check, so the layouts have applied their
        // geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList found = LayoutCheck::problems(&window);
        // An empty expected value means no faults at all. Otherwise exactly one fault must be
        // found, and it must contain the expected part.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << c.name << ": " << found.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(found.size(), 1) << c.name << ": " << found.join(u'\n').toStdString();
            EXPECT_TRUE(found.first().contains(c.expected)) << c.name << ": " << found.first().toStdString();
        }
    }
}

// At its window's smallest size a row of two labels no longer fits; the window keeps its
// size and its content is laid out as before once the check is done.
TEST(LayoutCheck, LooksAtTheContentAtTheWindowsSmallestSize)
{
    QWidget window;
    window.resize(600, 200);
    // Both labels fit side by side at 600 pixels but not within the 200×100 minimum.
    window.setMinimumSize(200, 100);
    auto *content = new QWidget(&window);
    // The content gets its geometry once, from the window's rect, with no layout on the window.
    // Its later size therefore shows whether the check restored it.
    content->setGeometry(window.rect());
    auto *row = new QHBoxLayout(content);
    row->addWidget(new QLabel(QStringLiteral("Quick prompts for the answer")));
    row->addWidget(new QLabel(QStringLiteral("Live guidance of the session")));
    window.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_TRUE(LayoutCheck::problems(&window).isEmpty());
    // The fault list for the minimum size is prefixed with that size. Afterwards, the window, the
    // content and the normal-size check are as before.
    const QStringList small = LayoutCheck::problemsAtMinimumSize(&window);
    ASSERT_FALSE(small.isEmpty());
    EXPECT_TRUE(small.first().startsWith(QStringLiteral("at 200×100: "))) << small.first().toStdString();
    EXPECT_EQ(window.size(), QSize(600, 200));
    EXPECT_EQ(content->size(), QSize(600, 200));
    EXPECT_TRUE(LayoutCheck::problems(&window).isEmpty());
}

} // namespace layout_check_test
