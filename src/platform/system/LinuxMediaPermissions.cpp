/*
 * Both request calls end at once without prompting, answering granted and authorized to agree with
 * the status getters.
 */
#include "platform/system/LinuxMediaPermissions.h"

namespace brivane {

QCoro::Task<bool> LinuxMediaPermissions::requestMicrophoneAccess() { co_return true; }

QCoro::Task<MediaAuthorization> LinuxMediaPermissions::requestSpeechAuthorization()
{
    co_return MediaAuthorization::Authorized;
}

} // namespace brivane
