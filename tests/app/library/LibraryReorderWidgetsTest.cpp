/*
 * Checks the drag handle and the drop target that reorder library rows. A handle is built for one
 * row id among its ordered sibling ids, along with a permission flag. It is active only when it
 * has permission and at least one sibling, and it reports a new order through a callback by moving
 * its own id. A target attached to a row widget shows a highlight bar on drag enter only when
 * enabled. It accepts only one well-formed payload naming another row, then reports the reordered
 * ids through the same kind of callback.
 */
#include "app/library/LibraryReorderHandle.h"
#include "app/library/LibraryReorderTarget.h"

#include "core/foundation/Uuid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

using namespace brivane;

namespace library_reorder_widgets_test {

// Builds a fixed UUID whose last group is n zero-padded to 12 decimal digits, so id(1) and id(2)
// differ only there; value() assumes the parse succeeds.
QUuid id(int n)
{
    return parseUuid(QStringLiteral("0000000C-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

TEST(LibraryReorderHandleTest, DimmedWithoutPermissionOrSiblingsAndMovesByOneOtherwise)
{
    // Collects every order the handles report, so the test can check that only the active case
    // adds one.
    QList<QList<QUuid>> moves;
    auto record = [&](const QList<QUuid> &ids) { moves.append(ids); };
    struct Case {
        bool enabled;
        QList<QUuid> ids;
        bool active;
        QString tooltip;
    };
    // Without permission the handle dims even with siblings, and a lone id dims even with
    // permission; only permission plus siblings makes it active.
    const QList<Case> cases {
        {false, {id(1), id(2)}, false, u"Sync your library to reorder."_qs},
        {true, {id(1)}, false, u"Drag to reorder. Right-click to move up or down."_qs},
        {true, {id(1), id(2), id(3)}, true, u"Drag to reorder. Right-click to move up or down."_qs},
    };
    for (const Case &c : cases) {
        LibraryReorderHandle handle(id(1), u"Stories"_qs, u"collection"_qs, std::nullopt, c.ids, c.enabled, record);
        EXPECT_EQ(handle.active(), c.active);
        EXPECT_EQ(handle.toolTip(), c.tooltip);
        EXPECT_EQ(handle.accessibleName(), u"Reorder Stories"_qs);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(handle.graphicsEffect());
        EXPECT_EQ(effect != nullptr, !c.active);
        EXPECT_EQ(handle.moveUpAction() != nullptr, c.active);
        // moveBy(1) on id(1) in {1,2,3} swaps it with the next id, giving {2,1,3}; the dimmed
        // handles must ignore the call, so exactly one order is recorded.
        handle.moveBy(1);
    }
    EXPECT_EQ(moves, (QList<QList<QUuid>> {{id(2), id(1), id(3)}}));

    // A handle for the last id, under parent id(9), can move up but not down.
    LibraryReorderHandle last(id(3), u"C"_qs, u"section"_qs, id(9), {id(1), id(2), id(3)}, true, record);
    EXPECT_TRUE(last.moveUpAction()->isEnabled());
    EXPECT_FALSE(last.moveDownAction()->isEnabled());
    // The payload joins a prefix, the kind, the upper-case parent id and the upper-case row id
    // with bars.
    EXPECT_EQ(last.payload(), u"brivane-order|section|"_qs + uuidUpper(id(9)) + u"|"_qs + uuidUpper(id(3)));
}

TEST(LibraryReorderTargetTest, HighlightsOnlyWhenEnabledAndRefusesForeignPayloads)
{
    // The drag enter marks the target as targeted whether or not it is enabled, but the bar
    // becomes visible only when it is enabled.
    for (const bool enabled : {true, false}) {
        QWidget row;
        row.resize(300, 40);
        row.show();
        QList<QList<QUuid>> moves;
        LibraryReorderTarget *target = LibraryReorderTarget::attach(&row, id(1), u"collection"_qs, std::nullopt,
            {id(1), id(2)}, enabled, [&](const QList<QUuid> &ids) { moves.append(ids); });
        QMimeData data;
        data.setText(u"anything"_qs);
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(target->targeted());
        QWidget *bar = nullptr;
        // The last child found is taken to be the highlight bar added to the row.
        for (QWidget *child : row.findChildren<QWidget *>())
            bar = child;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), enabled);

        // An absent parent is spelled root and a lower-case id is accepted; the four drops below
        // fail for two items, a missing id, a prefix in different case and the row's own id.
        const QString payload = u"brivane-order|collection|root|"_qs + uuidLower(id(2));
        EXPECT_FALSE(target->drop({payload, payload})) << "two items";
        EXPECT_FALSE(target->drop({u"brivane-order|collection|root"_qs}));
        EXPECT_FALSE(target->drop({u"Brivane-order|collection|root|"_qs + uuidUpper(id(2))}));
        EXPECT_FALSE(target->drop({u"brivane-order|collection|root|"_qs + uuidUpper(id(1))})) << "own row";
        EXPECT_EQ(target->drop({payload}), enabled);
        EXPECT_EQ(moves.size(), enabled ? 1 : 0);
        if (enabled) {
            // Dropping id(2) onto id(1) puts id(2) before id(1).
            EXPECT_EQ(moves.constFirst(), (QList<QUuid> {id(2), id(1)}));
        }
    }
}

} // namespace
