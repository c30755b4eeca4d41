#pragma once

#include "core/foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brivane {

// The quotes a compaction reply keeps from one source event.
struct SummaryQuote {
    QString sourceID; // "source_id"
    QStringList quotes;

    bool operator==(const SummaryQuote &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SummaryQuote> fromJson(const QJsonValue &value);
};

// The decoded answer of a compaction request: one entry per source event. Validated by
// SessionContextStore::commit before anything of it is kept.
struct SummaryDraft {
    QList<SummaryQuote> entries;

    bool operator==(const SummaryDraft &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SummaryDraft> fromJson(const QJsonValue &value);
};

} // namespace brivane
