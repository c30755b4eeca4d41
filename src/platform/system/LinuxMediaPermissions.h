#pragma once

#include "platform/system/MediaPermissions.h"

namespace brivane {

// Linux asks no permission for the microphone or for on-device recognition: both are
// always granted.
class LinuxMediaPermissions final : public MediaPermissions
{
public:
    [[nodiscard]] MediaAuthorization microphoneStatus() const override { return MediaAuthorization::Authorized; }
    [[nodiscard]] QCoro::Task<bool> requestMicrophoneAccess() override;
    [[nodiscard]] MediaAuthorization speechStatus() const override { return MediaAuthorization::Authorized; }
    [[nodiscard]] QCoro::Task<MediaAuthorization> requestSpeechAuthorization() override;
};

} // namespace brivane
