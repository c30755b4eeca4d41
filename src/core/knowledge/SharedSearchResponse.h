#pragma once

#include "core/foundation/Json.h"
#include "core/knowledge/SharedCandidate.h"
#include "core/knowledge/SharedKnowledgeHit.h"

#include <QList>

#include <optional>

namespace brivane {

// The reply of the shared-knowledge search: the chosen hits in the service's order, and
// what it looked at to choose them.
struct SharedSearchResponse {
    // A reply is used only within these bounds; anything larger never reaches a prompt.
    static constexpr qsizetype maxReplyBytes = 1'000'000;
    static constexpr qsizetype maxHits = 6;
    static constexpr qsizetype maxBodyCharacters = 24'000;

    QList<SharedKnowledgeHit> hits;
    std::optional<QList<SharedCandidate>> candidates;
    std::optional<qint64> candidateCount;

    SharedSearchResponse() = default;
    explicit SharedSearchResponse(QList<SharedKnowledgeHit> hits, std::optional<qint64> candidateCount = std::nullopt)
        : hits(std::move(hits))
        , candidateCount(candidateCount)
    { }

    // The rules a decoded reply must meet to be used: at most six hits, distinct ids that
    // parse as UUIDs, and bodies of 1 to 24,000 characters. Candidates need nothing more.
    [[nodiscard]] bool isAcceptable() const;

    bool operator==(const SharedSearchResponse &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SharedSearchResponse> fromJson(const QJsonValue &value);
};

} // namespace brivane
