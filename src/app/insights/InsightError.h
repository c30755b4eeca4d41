#pragma once

#include "app/account/AppError.h"
#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/foundation/Json.h"
#include "core/network/NetworkError.h"

namespace brivane {

// What an insight request or run step may fail with. A run classifies the failure by
// searching its description for the service's error codes, so only the service's own
// texts (carried as AppError) can name one.
using InsightError = AnyError<Cancelled, AppError, NetworkError, JsonError>;

} // namespace brivane
