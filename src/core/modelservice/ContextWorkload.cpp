#include "core/modelservice/ContextWorkload.h"

#include <array>

namespace brivane {

namespace {

struct Row {
    ContextWorkload workload;
    const char16_t *raw;
    qint64 soft;
    qint64 hard;
};

constexpr std::array<Row, 6> rows{{
    {ContextWorkload::interpret, u"interpret", 24000, 32000},
    {ContextWorkload::generate, u"generate", 128000, 240000},
    {ContextWorkload::compact, u"compact", 24000, 32000},
    {ContextWorkload::verify, u"verify", 4000, 8000},
    {ContextWorkload::research, u"research", 2000, 2000},
    {ContextWorkload::insights, u"insights", 64000, 96000},
}};

const Row &row(ContextWorkload workload)
{
    return rows.at(static_cast<std::size_t>(workload));
}

} // namespace

QString toRaw(ContextWorkload workload)
{
    return QString::fromUtf16(row(workload).raw);
}

std::optional<ContextWorkload> contextWorkloadFromRaw(QStringView raw)
{
    for (const Row &candidate : rows) {
        if (raw == QStringView(candidate.raw))
            return candidate.workload;
    }
    return std::nullopt;
}

qint64 softLimit(ContextWorkload workload)
{
    return row(workload).soft;
}

qint64 hardLimit(ContextWorkload workload)
{
    return row(workload).hard;
}

qint64 compactedTarget(ContextWorkload workload)
{
    return workload == ContextWorkload::generate ? 80000 : 16000;
}

} // namespace brivane
