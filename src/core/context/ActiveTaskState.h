#pragma once

#include "core/context/ContextEvent.h"
#include "core/context/ContextEventFacts.h"

#include <QList>
#include <QSet>
#include <QString>

namespace brivane {

// The statement and the constraints of the task under discussion: the speech since the
// last topic change, reduced to the task's first substantive interviewer turn and the
// constraint lines of everything after it. Protected events are left out, since they
// reach the context whole.
struct ActiveTaskState {
    QString evidence; // empty when there is nothing to report

    ActiveTaskState() = default;
    ActiveTaskState(const QList<ContextEvent> &events, const QSet<QString> &protectedIDs);
    // With the events' facts already known, one per event.
    ActiveTaskState(
        const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, const QSet<QString> &protectedIDs);

    // The evidence behind `lead`, written in one piece; empty (without the lead) when there
    // is no evidence.
    [[nodiscard]] static QString write(const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts,
        const QSet<QString> &protectedIDs, QStringView lead);

    bool operator==(const ActiveTaskState &) const = default;
};

} // namespace brivane
