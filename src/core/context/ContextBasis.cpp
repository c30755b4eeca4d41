/*
 * Derives, once per memory state, what every request's context reads. The focus words come from
 * the newest speech turns and screen read. The active task block is written here. Each event gets
 * a pinned flag and a focus overlap, held at the event's own index.
 */
#include "core/context/ContextBasis.h"

#include "core/context/ActiveTaskState.h"

#include <QStringList>

namespace brivane {

namespace {

constexpr qsizetype focusEventCount = 5;
constexpr qsizetype recentAnswerCount = 4;

const QString activeTaskLead = QStringLiteral(
    "Earlier task evidence. Preserve unresolved constraints, corrections and uncertainty; conflicts require "
    "clarification:\n");

// The focus: the last five turns and the newest screen read.
QString focusText(const QList<ContextEvent> &events)
{
    QStringList turns;
    // Scans from the newest event and keeps up to five speech turns, prepending each so they stay
    // in talk order. Events that are not speech do not count toward the five.
    for (auto it = events.crbegin(); it != events.crend() && turns.size() < focusEventCount; ++it) {
        if (isSpeech(it->kind))
            turns.prepend(it->text);
    }
    QString text = turns.join(u' ');
    // Only the newest screen read is added, after the turns.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (it->kind == ContextEvent::Kind::screen) {
            text += u' ' + it->text;
            break;
        }
    }
    return text;
}

} // namespace

ContextBasis ContextBasis::of(
    const QList<ContextEvent> &events, const QList<ContextEventFacts> &facts, QSet<QString> protectedIDs)
{
    ContextBasis basis;
    basis.protectedIDs = std::move(protectedIDs);
    basis.focus = FocusWords(focusText(events));
    basis.activeTask = ActiveTaskState::write(events, facts, basis.protectedIDs, activeTaskLead);
    basis.activeTaskSize = utf8Size(basis.activeTask);

    QSet<QString> recentAnswers;
    // Collects the ids of the four newest AI answers, which are pinned like the protected events.
    for (auto it = events.crbegin(); it != events.crend() && recentAnswers.size() < recentAnswerCount; ++it) {
        if (it->kind == ContextEvent::Kind::ai)
            recentAnswers.insert(it->id);
    }
    basis.pinned.reserve(events.size());
    basis.overlaps.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QString &id = events[i].id;
        const bool pinned = basis.protectedIDs.contains(id) || recentAnswers.contains(id);
        basis.pinned.append(pinned);
        // `facts` is read at the same index as `events`, so it must hold one entry per event.
        // Pinned events store 0 because their priority ignores overlap.
        basis.overlaps.append(pinned ? 0 : basis.focus.overlap(facts[i].words, facts[i].wordKeys));
    }
    return basis;
}

} // namespace brivane
