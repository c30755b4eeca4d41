/*
 * Scripted permission answers whose requests count their prompts and, when holding is on, wait on
 * one shared gate that the test or the destructor releases.
 */
#include "platform/system/FakeMediaPermissions.h"

#include <QCoroFuture>

namespace brivane {

FakeMediaPermissions::FakeMediaPermissions() { m_gate.start(); }

FakeMediaPermissions::~FakeMediaPermissions() { m_gate.finish(); }

void FakeMediaPermissions::releaseRequests() { m_gate.finish(); }

QCoro::Task<bool> FakeMediaPermissions::requestMicrophoneAccess()
{
    // The prompt is counted before any wait, so a held request already shows as asked.
    ++m_microphonePrompts;
    if (holdRequests)
        co_await qCoro(m_gate.future()).waitForFinished();
    // The answer is read after the wait, so a test may change it while the request is held.
    co_return microphonePromptGrants;
}

QCoro::Task<MediaAuthorization> FakeMediaPermissions::requestSpeechAuthorization()
{
    ++m_speechPrompts;
    if (holdRequests)
        co_await qCoro(m_gate.future()).waitForFinished();
    co_return speechPromptAnswer;
}

} // namespace brivane
