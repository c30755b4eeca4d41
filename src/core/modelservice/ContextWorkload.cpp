/*
 * Maps each workload to its raw name and to token limits looked up by enum position in fixed
 * tables.
 */
#include "core/modelservice/ContextWorkload.h"

#include <cstddef>

namespace brivane {

namespace {

// Both tables follow the enum's order: interpret, generate, compact, verify, research, insights.
// Reordering the enum would shift the limits; for example, verify at position 3 gets 4,000 soft
// and 8,000 hard.
constexpr std::array<qint64, 6> softLimits{24000, 128000, 24000, 4000, 2000, 64000};
constexpr std::array<qint64, 6> hardLimits{32000, 240000, 32000, 8000, 2000, 96000};

constexpr std::size_t position(ContextWorkload workload)
{
    return static_cast<std::size_t>(workload);
}

} // namespace

QString rawValue(ContextWorkload workload)
{
    switch (workload) {
    case ContextWorkload::interpret: return QStringLiteral("interpret");
    case ContextWorkload::generate: return QStringLiteral("generate");
    case ContextWorkload::compact: return QStringLiteral("compact");
    case ContextWorkload::verify: return QStringLiteral("verify");
    case ContextWorkload::research: return QStringLiteral("research");
    case ContextWorkload::insights: return QStringLiteral("insights");
    }
    // Reached only for a value outside the enum, and gives an empty name.
    return {};
}

std::optional<ContextWorkload> contextWorkloadFromRaw(QStringView raw)
{
    // A linear search over all six names, so an unmatched or empty raw value gives nullopt.
    for (const ContextWorkload workload : allContextWorkloads) {
        if (raw == rawValue(workload))
            return workload;
    }
    return std::nullopt;
}

qint64 softLimit(ContextWorkload workload)
{
    return softLimits[position(workload)];
}

qint64 hardLimit(ContextWorkload workload)
{
    return hardLimits[position(workload)];
}

qint64 compactedTarget(ContextWorkload workload)
{
    // Generate gets 80,000; every other workload gets 16,000.
    return workload == ContextWorkload::generate ? 80000 : 16000;
}

} // namespace brivane
