#pragma once

#include "core/async/Cancelled.h"
#include "core/foundation/AnyError.h"
#include "core/library/FileSystemError.h"
#include "core/library/ResumeImportError.h"

namespace brivane {

// What reading a resume file may fail with: its own errors, the caller's cancellation, or
// the system's description of a file or process that failed.
using ResumeReadError = AnyError<ResumeImportError, Cancelled, FileSystemError>;

} // namespace brivane
