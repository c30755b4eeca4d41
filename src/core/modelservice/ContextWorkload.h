#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace brivane {

// The named kinds of model request. The raw value travels to the service as the
// request's workload and is recorded in the request trace.
enum class ContextWorkload {
    interpret,
    generate,
    compact,
    verify,
    research,
    insights,
};

inline constexpr std::array<ContextWorkload, 6> allContextWorkloads{
    ContextWorkload::interpret, ContextWorkload::generate, ContextWorkload::compact,
    ContextWorkload::verify,    ContextWorkload::research, ContextWorkload::insights,
};

[[nodiscard]] QString rawValue(ContextWorkload workload);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<ContextWorkload> contextWorkloadFromRaw(QStringView raw);

// In estimated tokens. A context under the soft limit is sent whole; the hard limit is
// the ceiling of a request's input; the compacted target is the first render target when
// the context must be cut (it exceeds the hard limit of verify and research).
[[nodiscard]] qint64 softLimit(ContextWorkload workload);
[[nodiscard]] qint64 hardLimit(ContextWorkload workload);
[[nodiscard]] qint64 compactedTarget(ContextWorkload workload);

} // namespace brivane
