#pragma once

#include "core/context/ContextEvent.h"
#include "core/context/ContextEventFacts.h"
#include "core/context/FocusWords.h"
#include "core/foundation/TextUnits.h"

#include <QList>
#include <QSet>
#include <QString>

namespace brivane {

// What the context of every request reads of one state of the memory, whatever the
// request's workload, settings or trigger: the protected events, the focus, the active
// task's block and the relevance of every event. Worked out once per state
// and shared by the requests of a turn.
struct ContextBasis {
    QSet<QString> protectedIDs;
    FocusWords focus;
    // The active task's block; empty when there is no task evidence.
    QString activeTask;
    Utf8Size activeTaskSize;
    // At the index of each event: pinned (protected or among the last answers), and the
    // overlap of an unpinned event with the focus (0 when pinned).
    QList<bool> pinned;
    QList<qint64> overlaps;

    [[nodiscard]] static ContextBasis of(
        const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, QSet<QString> protectedIDs);
};

} // namespace brivane
