#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brivane {

// The kinds of model request. The raw value travels to the service as the request's
// workload and is recorded in the request trace.
enum class ContextWorkload { interpret, generate, compact, verify, research, insights };

[[nodiscard]] QString toRaw(ContextWorkload workload);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<ContextWorkload> contextWorkloadFromRaw(QStringView raw);

// Input limits in estimated tokens: under the soft limit a context is sent whole; the hard
// limit is the ceiling of a request's input; the compacted target is the first render
// target when a context must be cut.
[[nodiscard]] qint64 softLimit(ContextWorkload workload);
[[nodiscard]] qint64 hardLimit(ContextWorkload workload);
[[nodiscard]] qint64 compactedTarget(ContextWorkload workload);

} // namespace brivane
