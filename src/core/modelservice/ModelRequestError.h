#pragma once

#include "core/async/Cancelled.h"
#include "core/async/DeadlineError.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/Json.h"
#include "core/modelservice/ContextFailure.h"
#include "core/modelservice/ModelServiceFailure.h"
#include "core/network/NetworkError.h"

namespace brivane {

// What a model call can end with: cancellation, a deadline, the rate limit, a service or
// context failure, a JSON error, or a transport error passed through unchanged.
using ModelRequestError = AnyError<Cancelled, DeadlineError, ModelServiceFailure, ContextFailure, JsonError, NetworkError>;

} // namespace brivane
