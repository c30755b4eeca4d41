#pragma once

#include "platform/system/MediaPermissions.h"

#include <QFuture>
#include <QPromise>

namespace brivane {

// Scripted permission states. A request answers the scripted outcome, or waits until
// the test releases it when `holdRequests` is set.
class FakeMediaPermissions final : public MediaPermissions
{
public:
    FakeMediaPermissions();
    ~FakeMediaPermissions() override;

    MediaAuthorization microphone = MediaAuthorization::Authorized;
    MediaAuthorization speech = MediaAuthorization::Authorized;
    // What a prompt answers.
    bool microphonePromptGrants = true;
    MediaAuthorization speechPromptAnswer = MediaAuthorization::Authorized;
    bool holdRequests = false;
    void releaseRequests();

    [[nodiscard]] MediaAuthorization microphoneStatus() const override { return microphone; }
    [[nodiscard]] QCoro::Task<bool> requestMicrophoneAccess() override;
    [[nodiscard]] MediaAuthorization speechStatus() const override { return speech; }
    [[nodiscard]] QCoro::Task<MediaAuthorization> requestSpeechAuthorization() override;

    [[nodiscard]] int microphonePrompts() const { return m_microphonePrompts; }
    [[nodiscard]] int speechPrompts() const { return m_speechPrompts; }

private:
    QPromise<void> m_gate;
    int m_microphonePrompts = 0;
    int m_speechPrompts = 0;
};

} // namespace brivane
