#pragma once

#include "core/modelservice/ContextWorkload.h"

#include <QtGlobal>

#include <optional>

namespace brivane {

// The token figures of one completed model response.
struct ModelUsage {
    ContextWorkload workload = ContextWorkload::interpret;
    qint64 estimated = 0; // calibrated local estimate of the sent selection
    std::optional<qint64> counted; // the service's exact count, when it was asked
    qint64 input = 0;
    qint64 output = 0;
    qint64 cached = 0;

    bool operator==(const ModelUsage &) const = default;
};

} // namespace brivane
