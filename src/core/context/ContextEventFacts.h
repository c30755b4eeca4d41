#pragma once

#include "core/context/ContextEvent.h"
#include "core/foundation/TextUnits.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brivane {

// What the context of a request reads of a memory event, worked out once when the event
// is stored rather than for every request: its rendered form and size, the words its
// relevance is scored on, and what the active task takes from it.
struct ContextEventFacts {
    QString rendered; // ContextEvent::rendered()
    Utf8Size renderedSize;
    // The head of `rendered` up to and with the time label: "[source=…, kind, mm:ss".
    qsizetype labelSize = 0;
    // The text's distinct words as overlaps count them (ContextBuilder::words), and
    // their keys (ContextWords::key) in the same order.
    QStringList words;
    QList<quint64> wordKeys;
    // The text's lines that carry a constraint, joined by line breaks; empty when none does.
    QString constraintLines;
    // Interviewer turns only: a bare acknowledgment, and a move to another task.
    bool acknowledgment = false;
    bool topicChange = false;

    [[nodiscard]] static ContextEventFacts of(const ContextEvent &event);

    bool operator==(const ContextEventFacts &) const = default;
};

} // namespace brivane
