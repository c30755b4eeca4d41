#pragma once

#include "core/foundation/Json.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/Settings.h"

#include <QList>

namespace brivane {

// The local workspace: the user's settings and knowledge list, stored as one file.
struct Workspace {
    Settings settings;
    QList<KnowledgeItem> knowledge;

    bool operator==(const Workspace &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<Workspace> fromJson(const QJsonValue &value);
};

} // namespace brivane
