#pragma once

#include <QCoroTask>

namespace brivane {

// Authorisation states with the platform's numeric codes, as the input-health record
// reports them.
enum class MediaAuthorization {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

// Access to the microphone and to speech recognition.
class MediaPermissions
{
public:
    virtual ~MediaPermissions() = default;

    [[nodiscard]] virtual MediaAuthorization microphoneStatus() const = 0;
    // Shows the system prompt; true when access was granted.
    [[nodiscard]] virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;

    [[nodiscard]] virtual MediaAuthorization speechStatus() const = 0;
    // Shows the system prompt; answers the resulting state.
    [[nodiscard]] virtual QCoro::Task<MediaAuthorization> requestSpeechAuthorization() = 0;
};

} // namespace brivane
