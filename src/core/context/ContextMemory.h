#pragma once

#include "core/foundation/Json.h"

#include <QMap>
#include <QString>
#include <QUuid>

namespace brivane {

// A validated summary of older events: verbatim extracts only. It covers the events named
// in `sources`, each with the fingerprint it had when summarised, so a later revision of
// one of them retires the summary.
struct ContextMemory {
    QUuid id;
    QMap<QString, QString> sources; // event id → event hash at compaction time
    QString text;
    double time = 0; // time of the last summarised event

    bool operator==(const ContextMemory &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ContextMemory> fromJson(const QJsonValue &value);
};

} // namespace brivane
