/*
 * Validates, encodes and decodes the reply of the shared-knowledge search. isAcceptable checks the
 * hit count first, then walks the hits once and refuses the reply on a repeated id, an id that
 * parseUuid rejects, or a body that is empty or too long. toJson and fromJson map the hits, the
 * optional candidates and the optional candidateCount to and from the "hits", "candidates" and
 * "candidateCount" keys, and fromJson hands the filled response to the reader's finish.
 */
#include "core/knowledge/SharedSearchResponse.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"

#include <QSet>

namespace brivane {

namespace {

bool bodyFits(const QString &body)
{
    // An empty body is refused before any length is measured.
    if (body.isEmpty())
        return false;
    // No text of at most that many UTF-16 units has more characters: skip the count.
    if (body.size() <= SharedSearchResponse::maxBodyCharacters)
        return true;
    // Longer texts are judged by graphemeCount, so a body of 30,000 UTF-16 units can still pass if
    // it counts at most 24,000 characters.
    return graphemeCount(body) <= SharedSearchResponse::maxBodyCharacters;
}

} // namespace

bool SharedSearchResponse::isAcceptable() const
{
    // Checked before the loop, so an oversized list is refused without parsing a single id.
    if (hits.size() > maxHits)
        return false;
    QSet<QString> ids;
    for (const SharedKnowledgeHit &hit : hits) {
        // The duplicate test comes first and an id is inserted only after all three tests pass, so
        // of two equal ids the second is the one refused.
        if (ids.contains(hit.id) || !parseUuid(hit.id) || !bodyFits(hit.body))
            return false;
        ids.insert(hit.id);
    }
    return true;
}

QJsonObject SharedSearchResponse::toJson() const
{
    QJsonObject o {{QStringLiteral("hits"), json::fromList(hits, &SharedKnowledgeHit::toJson)}};
    json::putOptional(o, QStringLiteral("candidates"), candidates,
        [](const QList<SharedCandidate> &list) { return json::fromList(list, &SharedCandidate::toJson); });
    json::putOptional(o, QStringLiteral("candidateCount"), candidateCount);
    return o;
}

JsonResult<SharedSearchResponse> SharedSearchResponse::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedSearchResponse"));
    SharedSearchResponse response;
    response.hits = r.list(QStringLiteral("hits"), &SharedKnowledgeHit::fromJson);
    response.candidates = r.optList(QStringLiteral("candidates"), &SharedCandidate::fromJson);
    response.candidateCount = r.optInteger(QStringLiteral("candidateCount"));
    // The reader's finish decides whether the filled response or a decoding failure is returned.
    return r.finish(std::move(response));
}

} // namespace brivane
