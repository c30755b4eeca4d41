/*
 * Exercises the smaller workspace widgets and styles on real Qt widgets. The tests cover palette
 * constants, WorkspaceFlow row placement, heading and card layout, summary line cutting, hover and
 * click tracking, the pressed opacity of filter and link buttons, and the bundled symbol set. One
 * test builds a page holding every kit widget and, when BRIVANE_SNAPSHOTS names a folder, saves an
 * image of it for a person to check.
 */
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceFilterStyle.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspaceGroupBoxStyle.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceLinkStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceTag.h"
#include "app/kit/WorkspaceText.h"
#include "app/look/SymbolIcon.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace brivane;

namespace workspace_kit_test {

// A widget of a fixed size, as a flow item.
QWidget *block(QWidget *parent, int width, int height)
{
    // Fixed size makes the widget's size hint equal its width and height, so flow placement can be
    // predicted exactly.
    auto *widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

// Saves a look at a widget when BRIVANE_SNAPSHOTS names a folder, for a person to check.
void snapshot(QWidget *widget, const char *name)
{
    const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
}

TEST(WorkspaceKit, PaletteAndDate)
{
    // Palette colours are compared exactly, so any change to them must be mirrored here.
    EXPECT_EQ(WorkspaceStyle::tint(), QColor(238, 245, 239));
    EXPECT_EQ(WorkspaceStyle::selected(), QColor(223, 238, 227));
    EXPECT_EQ(WorkspaceStyle::codeComment(), QColor(89, 113, 102));
    EXPECT_EQ(WorkspaceStyle::accent(), QColor(22, 139, 112));
    // The date helper gives the same wording as WorkspaceDate for a missing or unreadable stamp.
    EXPECT_EQ(WorkspaceStyle::date(std::nullopt), QStringLiteral("Saved on this computer"));
    EXPECT_EQ(WorkspaceStyle::date(QStringLiteral("yesterday")), QStringLiteral("Saved"));
    // 600 is past the 578 needed for two columns of 280.
    EXPECT_EQ(WorkspaceStyle::columns(600), 2);
}

TEST(WorkspaceKit, FlowPlacesItemsInRows)
{
    QWidget host;
    auto *flow = new WorkspaceFlow(8, &host);
    QWidget *a = block(&host, 100, 20);
    QWidget *b = block(&host, 100, 30);
    QWidget *c = block(&host, 100, 20);
    for (QWidget *w : {a, b, c})
        flow->addWidget(w);
    // Same numbers as the pure arrangement case: rows at 0 and 38, total 58.
    EXPECT_EQ(flow->heightForWidth(250), 58);
    flow->setGeometry(QRect(0, 0, 250, 58));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(b->geometry(), QRect(108, 0, 100, 30));
    EXPECT_EQ(c->geometry(), QRect(0, 38, 100, 20));

    // An item wider than the flow gets the flow's width on a row of its own; the next item
    // joins that row only if it still fits after it.
    QWidget other;
    auto *second = new WorkspaceFlow(8, &other);
    QWidget *first = block(&other, 100, 20);
    auto *wide = new QPushButton(QStringLiteral("a label much wider than the flow it sits in, wider still"), &other);
    QWidget *after = block(&other, 10, 10);
    for (QWidget *w : {first, static_cast<QWidget *>(wide), after})
        second->addWidget(w);
    ASSERT_GT(wide->sizeHint().width(), 250);
    // The flow's origin (10, 5) offsets every placement. The wide button gets the full 250 on its
    // own row at 5 + 20 + 8. The 10-wide block still goes below it, since no room is left on that
    // row.
    second->setGeometry(QRect(10, 5, 250, 200));
    EXPECT_EQ(first->geometry().topLeft(), QPoint(10, 5));
    EXPECT_EQ(wide->geometry().topLeft(), QPoint(10, 5 + 20 + 8));
    EXPECT_EQ(wide->geometry().width(), 250);
    // QRect::bottom() is top + height - 1, hence the + 1 before the spacing.
    EXPECT_EQ(after->geometry().top(), wide->geometry().bottom() + 1 + 8);

    WorkspaceFlow empty(8);
    EXPECT_EQ(empty.heightForWidth(300), 0);
    // An empty flow reports zero height and the same 700 default width as sizeThatFits.
    EXPECT_EQ(empty.sizeHint(), QSize(700, 0));
}

TEST(WorkspaceKit, HeadingLeavesOutAnEmptySubtitle)
{
    WorkspaceHeading without(QStringLiteral("Explore"), QStringLiteral("Shared knowledge"), QString());
    // An empty subtitle creates no label at all, leaving only eyebrow and title in the layout. The
    // eyebrow text is upper-cased.
    EXPECT_EQ(without.subtitle(), nullptr);
    EXPECT_EQ(without.layout()->count(), 2);
    EXPECT_EQ(without.eyebrow()->text(), QStringLiteral("EXPLORE"));

    WorkspaceHeading with(QStringLiteral("Explore"), QStringLiteral("Shared knowledge"), QStringLiteral("Packs"));
    ASSERT_NE(with.subtitle(), nullptr);
    EXPECT_EQ(with.layout()->count(), 3);
}

TEST(WorkspaceKit, CardKeepsItsHeightCutsItsSummaryAndFollowsTheHover)
{
    WorkspaceCard card(QStringLiteral("Pack"), QStringLiteral("Systems design"), QStringLiteral("One line"),
        QStringLiteral("Updated Mar 5, 2026"));
    // heightForWidth returns a negative value when a widget has no height-for-width, hence the
    // size-hint fallback.
    card.resize(320, card.heightForWidth(320) > 0 ? card.heightForWidth(320) : card.sizeHint().height());
    EXPECT_GE(card.minimumHeight(), WorkspaceCard::minimumCardHeight);
    EXPECT_GE(card.sizeHint().height(), WorkspaceCard::minimumCardHeight);

    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    WorkspaceText summary(longText, WorkspaceStyle::font(14), WorkspaceStyle::muted());
    // With 60 words at 200 wide, lines stops at three and marks the cut with an ellipsis on the
    // last line.
    summary.setMaximumLines(3);
    const QStringList lines = summary.lines(200);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));

    QSignalSpy clicked(&card, &WorkspaceCard::clicked);
    EXPECT_FALSE(card.hovered());
    // Hover is tracked from enter and leave events, so sending them directly toggles it without
    // moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.hovered());
    card.show();
    // Click lands inside the card, so clicked fires once on press and release.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(WorkspaceKit, FilterAndLinkDimOnlyWhilePressed)
{
    struct Case {
        const char *name;
        std::function<void(QPushButton *)> apply;
        double pressed;
    };
    // Filters dim to 0.7 and links to 0.6 only while pressed. Disabled, both stay at 1.0, unlike
    // WorkspaceButtonStyle, which dims disabled buttons to 0.45.
    const QList<Case> cases {
        {"selected filter", [](QPushButton *b) { WorkspaceFilterStyle {true}.apply(b); }, 0.7},
        {"filter", [](QPushButton *b) { WorkspaceFilterStyle {false}.apply(b); }, 0.7},
        {"link", [](QPushButton *b) { WorkspaceLinkStyle::apply(b); }, 0.6},
    };
    for (const Case &c : cases) {
        QPushButton button(QStringLiteral("All"));
        c.apply(&button);
        button.show();
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button.graphicsEffect());
        ASSERT_NE(effect, nullptr) << c.name;
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(effect->opacity(), c.pressed) << c.name;
        QTest::mouseRelease(&button, Qt::LeftButton);
        // No look of their own while disabled.
        button.setEnabled(false);
        EXPECT_DOUBLE_EQ(effect->opacity(), 1.0) << c.name;
    }
}

TEST(WorkspaceKit, Snapshot)
{
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    // Colours the page by object name so the sheet does not cascade onto child widgets.
    page.setStyleSheet(
        QStringLiteral("QWidget#page { background: %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::paper())));
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(18);
    layout->addWidget(new WorkspaceHeading(QStringLiteral("Explore"), QStringLiteral("Shared knowledge"),
        QStringLiteral("Packs of study topics written for interviews, with reading in several languages.")));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(18);
    auto *hovered = new WorkspaceCard(QStringLiteral("Pack"), QStringLiteral("Systems design"),
        QStringLiteral("Caching, queues, consistency and the trade-offs interviewers ask about, explained with worked "
                       "examples and the questions that usually follow them in a real loop."),
        QStringLiteral("12 topics · Updated Mar 5, 2026"));
    cards->addWidget(hovered);
    cards->addWidget(new WorkspaceCard(
        QStringLiteral("Pack"), QStringLiteral("Behavioural"), QStringLiteral("One line."), QStringLiteral("Saved")));
    layout->addLayout(cards);
    auto *tags = new QWidget;
    auto *flow = new WorkspaceFlow(8, tags);
    for (const char *tag : {"caching", "queues", "consistency", "sharding", "rate limiting", "observability"})
        flow->addWidget(new WorkspaceTag(QString::fromUtf8(tag)));
    layout->addWidget(tags);
    auto *buttons = new QHBoxLayout;
    auto *primary = new QPushButton(QStringLiteral("Open pack"));
    WorkspaceButtonStyle {true, std::nullopt}.apply(primary);
    auto *secondary = new QPushButton(QStringLiteral("Back"));
    WorkspaceButtonStyle {}.apply(secondary);
    auto *selected = new QPushButton(QStringLiteral("All"));
    WorkspaceFilterStyle {true}.apply(selected);
    auto *filter = new QPushButton(QStringLiteral("Saved"));
    WorkspaceFilterStyle {false}.apply(filter);
    auto *link = new QPushButton(QStringLiteral("View source"));
    WorkspaceLinkStyle::apply(link);
    for (QPushButton *b : {primary, secondary, selected, filter, link})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search topics"));
    WorkspaceFieldStyle::apply(field);
    layout->addWidget(field);
    auto *box = new QGroupBox(QStringLiteral("Reading language"));
    QVBoxLayout *boxLayout = WorkspaceGroupBoxStyle::apply(box);
    boxLayout->addWidget(new WorkspaceText(QStringLiteral("Topics open in this language when it is available."),
        WorkspaceStyle::font(14), WorkspaceStyle::muted()));
    layout->addWidget(box);
    auto *empty = new WorkspaceEmpty(QStringLiteral("No packs yet"),
        QStringLiteral("Shared packs appear here once they are published for your account."));
    empty->setSymbol(QStringLiteral("folder"));
    layout->addWidget(empty);
    // Falls back to a fixed 1100 height when the page has no height-for-width.
    page.resize(760, page.heightForWidth(760) > 0 ? page.heightForWidth(760) : 1100);
    page.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Hovering one card puts its hover look into the snapshot.
    QApplication::sendEvent(hovered, &enter);
    // Lets pending layout run, so the flow has given the tags widget a real height before it is
    // checked.
    QApplication::processEvents();
    EXPECT_GE(tags->height(), 20);
    EXPECT_TRUE(hovered->hovered());
    snapshot(&page, "workspace-kit");
}

// Every symbol the workspace and its neighbours name is drawn from the bundled set, so
// none shows as a plain ring or a blank, whatever the desktop's icon theme holds.
TEST(WorkspaceKit, EverySymbolTheWorkspaceNamesIsBundled)
{
    // Names are grouped by where the workspace uses them. Each one must resolve in the bundled set
    // and draw visibly in the accent colour at 16 pixels.
    const QStringList names {// Sidebar.
        u"list.clipboard"_qs, u"safari"_qs, u"book"_qs, u"clock.arrow.circlepath"_qs, u"gearshape"_qs,
        // Empty states.
        u"books.vertical"_qs, u"archivebox"_qs,
        // Sync status, history, sign-in, Explore.
        u"arrow.triangle.2.circlepath"_qs, u"icloud"_qs, u"internaldrive"_qs, u"trash"_qs, u"chevron.right"_qs,
        u"chevron.down"_qs, u"arrow.right"_qs, u"arrow.clockwise"_qs, u"plus"_qs, u"pencil"_qs,
        // Banners, Prepare and the debug heading.
        u"checkmark.circle"_qs, u"checkmark.circle.fill"_qs, u"exclamationmark.circle"_qs, u"info.circle"_qs,
        u"lock.shield"_qs, u"speaker.wave.2"_qs, u"display"_qs, u"ladybug"_qs};
    for (const QString &name : names) {
        EXPECT_FALSE(bundledSymbol(name).isNull()) << name.toStdString();
        const QImage drawn = tintedSymbol(name, 16, WorkspaceStyle::accent()).toImage();
        ASSERT_FALSE(drawn.isNull()) << name.toStdString();
        // Something is drawn, in the colour asked for.
        bool inked = false;
        // Stops at the first nearly opaque pixel whose RGB equals the accent; the alpha threshold
        // keeps faint edge pixels from counting.
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x)
                inked = qAlpha(drawn.pixel(x, y)) > 200
                    && QColor(drawn.pixel(x, y)).rgb() == WorkspaceStyle::accent().rgb();
        EXPECT_TRUE(inked) << name.toStdString();
    }
    // An unknown name gives a null symbol rather than a fallback drawing.
    EXPECT_TRUE(bundledSymbol(u"no.such.symbol"_qs).isNull());
}

} // namespace workspace_kit_test
