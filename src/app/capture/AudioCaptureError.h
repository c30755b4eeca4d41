#pragma once

#include "app/account/AppError.h"
#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/foundation/AnyError.h"
#include "platform/audio/MicrophoneSource.h"
#include "platform/audio/SystemAudioSource.h"

namespace brivane {

// What starting audio capture or asking for its permissions can fail with: the capture
// texts, a time limit, a cancellation, or the device's own error passed through.
using AudioCaptureError = AnyError<AppError, Cancelled, DeadlineError, MicrophoneError, SystemAudioError>;

} // namespace brivane
