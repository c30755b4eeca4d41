/*
 * Checks SessionGate, which filters callbacks by the epoch, and optionally the revision, current
 * when they were issued. accepts is true only while running, with a matching epoch and, when
 * given, a matching revision. start begins a fresh epoch with revision 0, change raises the
 * revision, and invalidate stops the run with a fresh epoch but keeps the revision.
 */
#include "core/model/SessionGate.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(SessionGate, NewGateAcceptsNothing)
{
    const SessionGate gate;
    EXPECT_FALSE(gate.epoch().isNull());
    EXPECT_EQ(gate.revision(), 0);
    EXPECT_FALSE(gate.running());
    // The gate is not running, so even its own epoch is refused.
    EXPECT_FALSE(gate.accepts(gate.epoch()));
}

TEST(SessionGate, AcceptsOnlyTheRunningEpochAndRevision)
{
    SessionGate gate;
    const QUuid before = gate.epoch();
    gate.start();
    const QUuid run = gate.epoch();
    EXPECT_NE(run, before);
    EXPECT_TRUE(gate.running());
    EXPECT_TRUE(gate.accepts(run));
    EXPECT_TRUE(gate.accepts(run, 0));
    EXPECT_FALSE(gate.accepts(before));

    gate.change();
    EXPECT_EQ(gate.revision(), 1);
    EXPECT_FALSE(gate.accepts(run, 0));
    EXPECT_TRUE(gate.accepts(run, 1));
    // Leaving out the revision checks only the epoch.
    EXPECT_TRUE(gate.accepts(run)) << "callbacks without a revision stay current";
}

TEST(SessionGate, InvalidateDropsEveryEarlierEpochAndKeepsTheRevision)
{
    SessionGate gate;
    gate.start();
    gate.change();
    gate.change();
    const QUuid run = gate.epoch();

    gate.invalidate();
    EXPECT_FALSE(gate.running());
    EXPECT_NE(gate.epoch(), run);
    EXPECT_EQ(gate.revision(), 2);
    EXPECT_FALSE(gate.accepts(run));
    EXPECT_FALSE(gate.accepts(gate.epoch()));

    const QUuid stopped = gate.epoch();
    gate.invalidate();
    EXPECT_NE(gate.epoch(), stopped) << "a new epoch also when already stopped";
    gate.change();
    EXPECT_EQ(gate.revision(), 3);

    gate.start();
    // start resets to 0 the revision that change had left at 3, even after invalidate.
    EXPECT_EQ(gate.revision(), 0);
    EXPECT_FALSE(gate.accepts(run));
    const QUuid second = gate.epoch();
    gate.start();
    EXPECT_NE(gate.epoch(), second) << "start while running begins a fresh run";
    EXPECT_FALSE(gate.accepts(second));
}
