/*
 * Adapts SessionModel to the InsightViewModel interface by forwarding. The constructor relays the
 * session's change signals, and those of its insight coordinator, as the view model's own. Each
 * getter reads from the session or its coordinator, and each command calls into it. The session is
 * held by a QPointer, so once the session is destroyed every getter returns an empty or false
 * value and every command does nothing.
 */
#include "app/panel/SessionInsightViewModel.h"

#include "app/insights/InsightCoordinator.h"
#include "app/session/SessionModel.h"

namespace brivane {

SessionInsightViewModel::SessionInsightViewModel(SessionModel &session, QObject *parent)
    : InsightViewModel(parent)
    , m_session(&session)
{
    // Active, paused and demo changes all map to the one sessionStateChanged signal, so views must
    // reread all three flags.
    connect(&session, &SessionModel::settingsChanged, this, &InsightViewModel::settingsChanged);
    connect(&session, &SessionModel::activeChanged, this, &InsightViewModel::sessionStateChanged);
    connect(&session, &SessionModel::pausedChanged, this, &InsightViewModel::sessionStateChanged);
    connect(&session, &SessionModel::demoChanged, this, &InsightViewModel::sessionStateChanged);
    connect(&session, &SessionModel::promptsChanged, this, &InsightViewModel::promptsChanged);
    // The coordinator lives as long as the session and is never replaced.
    InsightCoordinator &insights = session.insights();
    connect(&insights, &InsightCoordinator::entriesChanged, this, &InsightViewModel::entriesChanged);
    connect(&insights, &InsightCoordinator::draftChanged, this, &InsightViewModel::draftChanged);
    connect(&insights, &InsightCoordinator::statusChanged, this, &InsightViewModel::statusChanged);
    connect(&insights, &InsightCoordinator::runningChanged, this, &InsightViewModel::runningChanged);
}

Settings SessionInsightViewModel::settings() const
{
    // With no session this returns a default-constructed Settings rather than stale values.
    return m_session ? m_session->settings() : Settings {};
}

void SessionInsightViewModel::setSettings(const Settings &settings)
{
    if (m_session)
        m_session->setSettings(settings);
}

bool SessionInsightViewModel::active() const
{
    return m_session && m_session->active();
}

bool SessionInsightViewModel::paused() const
{
    return m_session && m_session->paused();
}

bool SessionInsightViewModel::demo() const
{
    return m_session && m_session->demo();
}

QList<PromptEntry> SessionInsightViewModel::prompts() const
{
    return m_session ? m_session->prompts() : QList<PromptEntry> {};
}

QList<InsightEntry> SessionInsightViewModel::entries() const
{
    return m_session ? m_session->insights().entries() : QList<InsightEntry> {};
}

QString SessionInsightViewModel::draft() const
{
    return m_session ? m_session->insights().draft() : QString();
}

QString SessionInsightViewModel::status() const
{
    return m_session ? m_session->insights().status() : QString();
}

bool SessionInsightViewModel::running() const
{
    return m_session && m_session->insights().running();
}

QString SessionInsightViewModel::questionText() const
{
    // The question text comes from the coordinator's tracker, not from the prompts.
    return m_session ? m_session->insights().tracker().text() : QString();
}

void SessionInsightViewModel::requestInsight()
{
    if (m_session)
        m_session->requestInsight();
}

void SessionInsightViewModel::cancelInsight()
{
    // Cancelling goes straight to the coordinator with the cancelled outcome and cancelReason,
    // whereas requests go through the session.
    if (m_session)
        m_session->insights().cancel(InsightOutcome::cancelled, cancelReason);
}

void SessionInsightViewModel::requestPythonTests(const QString &code, const QString &checks, const QString &question)
{
    if (m_session)
        m_session->requestPythonTests(code, checks, question);
}

} // namespace brivane
