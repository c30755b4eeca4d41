/*
 * Builds the conversation inputs shared by the prompting tests. The event helpers make
 * ContextEvent values of one kind, each with true as its last field. snapshotOf puts them into a
 * HintSnapshot with the given interview type and screen capture setting, and the trigger set to
 * interviewer speech.
 */
#pragma once

#include "app/prompting/HintSnapshot.h"
#include "core/context/ContextEvent.h"

#include <QList>
#include <QString>

namespace brivane::test {

inline ContextEvent event(const QString &id, ContextEvent::Kind kind, const QString &text, double time)
{
    // The aggregate takes time before text, although the helpers take text before time.
    return ContextEvent {id, kind, time, text, true};
}

inline ContextEvent interviewer(const QString &id, const QString &text, double time)
{
    return event(id, ContextEvent::Kind::interviewer, text, time);
}

inline ContextEvent candidate(const QString &id, const QString &text, double time)
{
    return event(id, ContextEvent::Kind::candidate, text, time);
}

inline ContextEvent screen(const QString &id, const QString &text, double time)
{
    return event(id, ContextEvent::Kind::screen, text, time);
}

// A snapshot of a conversation of `interviewType` with automatic screen capture as given.
inline HintSnapshot snapshotOf(const QList<ContextEvent> &events,
    const QString &interviewType = QStringLiteral("Behavioral interview"), bool screenCapture = false)
{
    HintSnapshot snapshot;
    snapshot.settings.interviewType = interviewType;
    snapshot.settings.setScreenCaptureEnabled(screenCapture);
    for (const ContextEvent &item : events)
        snapshot.context.upsert(item);
    // Every snapshot starts with this trigger, so tests that need another one assign it after the
    // call.
    snapshot.trigger = QStringLiteral("Interviewer speech");
    return snapshot;
}

} // namespace brivane::test
