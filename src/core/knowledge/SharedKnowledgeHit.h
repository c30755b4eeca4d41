#pragma once

#include "core/context/ContextSection.h"
#include "core/foundation/Json.h"

#include <QList>
#include <QString>

namespace brivane {

// One result of the shared-knowledge search: reference material written by others.
struct SharedKnowledgeHit {
    QString id;
    QString entry_id;
    QString version_id;
    QString pack_id;
    QString pack_title;
    QString title;
    QString body;
    QString source_url;
    double score = 0;

    // The priority of a hit's context block.
    static constexpr qint64 sectionPriority = 550;

    // The hit as one optional context block, labelled as someone else's material so an
    // answer never passes it off as the user's own experience.
    [[nodiscard]] ContextSection section() const;

    // One line naming the hit's pack, entry, version and source, for answer sources and
    // diagnostics: "<pack> / <title> [<id>; version <version>] <source>".
    [[nodiscard]] QString citation() const;

    // The blocks of `hits`, in order, whose estimated tokens add up to at most `target`.
    // The first hit is always kept; a hit that does not fit is skipped and a later,
    // smaller one may still be taken.
    [[nodiscard]] static QList<ContextSection> budgetedSections(const QList<SharedKnowledgeHit> &hits, qint64 target);

    bool operator==(const SharedKnowledgeHit &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SharedKnowledgeHit> fromJson(const QJsonValue &value);
};

} // namespace brivane
