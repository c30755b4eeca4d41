#pragma once

#include "core/context/ContextEvent.h"
#include "core/context/ContextEventFacts.h"
#include "core/modelservice/ContextWorkload.h"

#include <QList>
#include <QSet>
#include <QString>

namespace brivane {

// The statement and the constraints of the task under discussion: the speech since the
// last topic change, reduced to the task's first substantive interviewer turn and the
// constraint lines of everything after it. Protected events are left out, since they
// reach the context whole.
//
// The block is protected, and a long talk on one topic gives it a constraint line for most
// turns, so it is held to `tokenBound`: beyond it the first turn stays whole with the newest
// entries, and the oldest of the others give way to one line that counts them.
struct ActiveTaskState {
    // The block rides in every request of the conversation, routing included, and routing
    // has the least room: its input may not pass the hard limit, and its first cut leaves the
    // compacted target to the conversation that is not protected. The rest is the protected
    // material's; the block takes at most half of it, leaving the other half to the brief
    // with its trigger, the newest turns, the last answers and the instructions. In estimated
    // tokens.
    static constexpr ContextWorkload smallestWorkload = ContextWorkload::interpret;
    [[nodiscard]] static qint64 tokenBound();

    QString evidence; // empty when there is nothing to report

    ActiveTaskState() = default;
    ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs);
    // With the events' facts already known, one per event.
    ActiveTaskState(
        const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs);

    // The evidence behind `lead`, written in one piece and held, lead included, to
    // `tokenBound`; empty (without the lead) when there is no evidence.
    [[nodiscard]] static QString write(const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts,
        const QSet<QString> &protectedIDs, QStringView lead);

    bool operator==(const ActiveTaskState &) const = default;
};

} // namespace brivane
