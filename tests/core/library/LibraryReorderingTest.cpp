/*
 * Tests the helpers behind drag-and-drop and menu reordering of library rows. A drag payload joins
 * a fixed prefix, the row type, the parent id or "root", and the node id with bars. drop parses
 * the payload back and returns the new sibling order only when every field fits the target row and
 * the move changes something. moveBy swaps a node with its neighbour, and the handle helpers
 * decide whether reordering is offered and how it is described.
 */
#include "core/library/LibraryReordering.h"

#include "core/foundation/Uuid.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace library_reordering_test {

QUuid id(int n)
{
    return parseUuid(QStringLiteral("0000000A-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

QString text(int n)
{
    // Payload ids are written in upper case, and the expected strings are built from this helper.
    return uuidUpper(id(n));
}

const QList<QUuid> three{id(1), id(2), id(3)};

TEST(LibraryReorderingTest, PayloadNamesTypeParentOrRootAndNode)
{
    EXPECT_EQ(LibraryReordering::payload(QStringLiteral("collection"), std::nullopt, id(1)),
        QStringLiteral("brivane-order|collection|root|") + text(1));
    EXPECT_EQ(LibraryReordering::payload(QStringLiteral("section"), id(9), id(2)),
        QStringLiteral("brivane-order|section|") + text(9) + u'|' + text(2));
}

TEST(LibraryReorderingTest, MoveByOneSwapsWithNeighbourOrDoesNothing)
{
    struct Case {
        QList<QUuid> ids;
        QUuid node;
        int offset;
        std::optional<QList<QUuid>> expected;
    };
    const QList<Case> cases{
        {three, id(2), -1, QList<QUuid>{id(2), id(1), id(3)}},
        {three, id(2), +1, QList<QUuid>{id(1), id(3), id(2)}},
        {three, id(1), -1, std::nullopt}, // first cannot move up
        {three, id(3), +1, std::nullopt}, // last cannot move down
        {three, id(7), +1, std::nullopt},
        {{}, id(1), +1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryReordering::moveBy(c.ids, c.node, c.offset), c.expected) << c.node.toString().toStdString();
}

TEST(LibraryReorderingTest, HandleNeedsPermissionAndASibling)
{
    EXPECT_TRUE(LibraryReordering::handleActive(true, three));
    EXPECT_FALSE(LibraryReordering::handleActive(false, three));
    // A single row has no sibling to swap with, so the handle stays off even with permission.
    EXPECT_FALSE(LibraryReordering::handleActive(true, {id(1)}));
    EXPECT_EQ(LibraryReordering::handleTooltip(false), QStringLiteral("Sync your library to reorder."));
    EXPECT_EQ(LibraryReordering::handleTooltip(true), QStringLiteral("Drag to reorder. Right-click to move up or down."));
    // An empty name still yields the label prefix with its trailing space.
    EXPECT_EQ(LibraryReordering::handleAccessibilityLabel(QString()), QStringLiteral("Reorder "));
}

TEST(LibraryReorderingTest, DropChecksEveryFieldOfThePayload)
{
    const QUuid parent = id(9);
    const QString section = QStringLiteral("section");
    const QString good = QStringLiteral("brivane-order|section|") + text(9) + u'|' + text(1);
    struct Case {
        const char *name;
        QStringList texts;
        QUuid row;
        QString type;
        std::optional<QUuid> parent;
        bool enabled;
        std::optional<QList<QUuid>> expected;
    };
    // A drop puts the dragged node at the target row's place, so dropping id(1) on the later id(3)
    // gives 2, 3, 1. The node id is parsed loosely and may be lower case, but the prefix, type and
    // parent must match exactly, with the parent in upper case. A wrong field count, a node
    // outside the siblings, a drop on the node's own row or a disabled list yields nothing.
    const QList<Case> cases{
        {"onto a later row moves after it", {good}, id(3), section, parent, true, QList<QUuid>{id(2), id(3), id(1)}},
        {"lower-case node id", {QStringLiteral("brivane-order|section|") + text(9) + u'|' + text(1).toLower()}, id(2),
            section, parent, true, QList<QUuid>{id(2), id(1), id(3)}},
        {"own row", {good}, id(1), section, parent, true, std::nullopt},
        {"disabled", {good}, id(3), section, parent, false, std::nullopt},
        {"two items", {good, good}, id(3), section, parent, true, std::nullopt},
        {"other type", {good}, id(3), QStringLiteral("entry"), parent, true, std::nullopt},
        {"other parent", {good}, id(3), section, id(8), true, std::nullopt},
        {"row without parent", {good}, id(3), section, std::nullopt, true, std::nullopt},
        {"parent in lower case", {QStringLiteral("brivane-order|section|") + text(9).toLower() + u'|' + text(1)}, id(3),
            section, parent, true, std::nullopt},
        {"three fields", {QStringLiteral("brivane-order|section|") + text(9)}, id(3), section, parent, true,
            std::nullopt},
        {"five fields", {good + QStringLiteral("|x")}, id(3), section, parent, true, std::nullopt},
        {"prefix case", {QString(good).replace(QStringLiteral("brivane-order"), QStringLiteral("Brivane-Order"))}, id(3), section, parent,
            true, std::nullopt},
        {"node not a sibling", {QStringLiteral("brivane-order|section|") + text(9) + u'|' + text(5)}, id(3), section,
            parent, true, std::nullopt},
        {"node not a uuid", {QStringLiteral("brivane-order|section|") + text(9) + QStringLiteral("|{abc}")}, id(3), section,
            parent, true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryReordering::drop(c.texts, c.row, c.type, c.parent, three, c.enabled), c.expected) << c.name;

    // A root-level payload carries "root" for the parent and matches a row with no parent;
    // dropping id(3) on the earlier id(1) puts it before that row, giving 3, 1, 2.
    EXPECT_EQ(LibraryReordering::drop({QStringLiteral("brivane-order|collection|root|") + text(3)}, id(1),
                  QStringLiteral("collection"), std::nullopt, three, true),
        (QList<QUuid>{id(3), id(1), id(2)}));
}

} // namespace
