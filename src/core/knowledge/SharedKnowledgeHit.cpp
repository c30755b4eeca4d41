/*
 * Turns a shared-knowledge hit into a context block and a citation line, selects blocks under a
 * token budget, and round-trips a hit through JSON. budgetedSections calls section for each hit in
 * order and sizes the resulting text with ContextTokens::estimate.
 */
#include "core/knowledge/SharedKnowledgeHit.h"

#include "core/modelservice/ContextTokens.h"

namespace brivane {

ContextSection SharedKnowledgeHit::section() const
{
    // The block key is "shared:" plus id. The text opens with a header that marks the material as
    // not personal, then gives pack and title, version, source and finally the body. The block
    // carries sectionPriority and the id.
    return ContextSection {
        QStringLiteral("shared:") + id,
        QStringLiteral("Shared reference [") + id + QStringLiteral("] — NOT personal experience\n") + pack_title
            + QStringLiteral(" / ") + title + QStringLiteral("\nVersion: ") + version_id + QStringLiteral("\nSource: ")
            + source_url + u'\n' + body,
        sectionPriority,
        false,
        id,
    };
}

QString SharedKnowledgeHit::citation() const
{
    return pack_title + QStringLiteral(" / ") + title + QStringLiteral(" [") + id + QStringLiteral("; version ")
        + version_id + QStringLiteral("] ") + source_url;
}

QList<ContextSection> SharedKnowledgeHit::budgetedSections(const QList<SharedKnowledgeHit> &hits, qint64 target)
{
    QList<ContextSection> sections;
    qint64 total = 0;
    for (const SharedKnowledgeHit &hit : hits) {
        ContextSection block = hit.section();
        // The estimate covers the whole block text, including the header lines, not just the body.
        const qint64 withBlock = total + ContextTokens::estimate(block.text);
        // Only the first block is taken regardless of size. For example, with target 500 and
        // blocks of 200, 400 and 250 tokens, it keeps 200, skips 400 (600 exceeds 500) and keeps
        // 250 (total 450).
        if (withBlock > target && !sections.isEmpty())
            continue;
        sections.append(std::move(block));
        total = withBlock;
    }
    return sections;
}

QJsonObject SharedKnowledgeHit::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("entry_id"), entry_id},
        {QStringLiteral("version_id"), version_id},
        {QStringLiteral("pack_id"), pack_id},
        {QStringLiteral("pack_title"), pack_title},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("source_url"), source_url},
        {QStringLiteral("score"), score},
    };
}

JsonResult<SharedKnowledgeHit> SharedKnowledgeHit::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("SharedKnowledgeHit"));
    SharedKnowledgeHit h;
    h.id = r.string(QStringLiteral("id"));
    h.entry_id = r.string(QStringLiteral("entry_id"));
    h.version_id = r.string(QStringLiteral("version_id"));
    h.pack_id = r.string(QStringLiteral("pack_id"));
    h.pack_title = r.string(QStringLiteral("pack_title"));
    h.title = r.string(QStringLiteral("title"));
    h.body = r.string(QStringLiteral("body"));
    h.source_url = r.string(QStringLiteral("source_url"));
    h.score = r.number(QStringLiteral("score"));
    return r.finish(std::move(h));
}

} // namespace brivane
