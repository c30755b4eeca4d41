#pragma once

#include "core/foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace brivane {

// Shelf placement and filters of a shared pack: the JSON object in its "catalog" column.
struct SharedPackCatalog {
    std::optional<QString> kind; // "core" or "company"; absent reads as "core" on the shelf
    std::optional<QString> company;
    std::optional<QString> role;
    std::optional<QStringList> roles;
    std::optional<QStringList> domains;
    std::optional<QString> guide;

    bool operator==(const SharedPackCatalog &) const = default;

    [[nodiscard]] static JsonResult<SharedPackCatalog> fromJson(const QJsonValue &value);
};

// One shared knowledge pack (a book of the explore shelf): a row of the backend table
// "knowledge_packs". Read only; nothing is written back.
struct SharedPack {
    QUuid id;
    std::optional<QString> slug;
    std::optional<QString> updated_at; // as the backend writes it
    QString title;
    QString description;
    QString author;
    QString license;
    QString source_url;
    QString language;
    QStringList tags;
    std::optional<QUuid> current_version; // the published version whose entries are read
    std::optional<SharedPackCatalog> catalog;

    bool operator==(const SharedPack &) const = default;

    [[nodiscard]] static JsonResult<SharedPack> fromJson(const QJsonValue &value);
    // One page of rows; a single bad row fails the whole page.
    [[nodiscard]] static JsonResult<QList<SharedPack>> pageFromJson(const QJsonValue &value);
};

} // namespace brivane
