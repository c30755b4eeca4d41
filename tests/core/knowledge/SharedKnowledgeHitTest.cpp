/*
 * Tests how a shared-knowledge hit becomes a labelled prompt section, how a list of hits is
 * trimmed to a token budget, and how a hit is cited. The helpers build hits with fixed metadata so
 * that only the id and body vary. hitOfTokens grows the body one character at a time until the
 * estimated section size reaches a target, which lets the budget test work in exact token counts.
 */
#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/modelservice/ContextTokens.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace shared_knowledge_hit_test {

SharedKnowledgeHit hit(const QString &id, const QString &body = QStringLiteral("Excerpt"))
{
    return SharedKnowledgeHit {
        .id = id,
        .entry_id = QStringLiteral("entry"),
        .version_id = QStringLiteral("v7"),
        .pack_id = QStringLiteral("pack"),
        .pack_title = QStringLiteral("Distributed Systems"),
        .title = QStringLiteral("Consensus"),
        .body = body,
        .source_url = QStringLiteral("https://example.org/raft"),
        .score = 0.8,
    };
}

// A hit whose block is estimated at exactly `tokens`.
SharedKnowledgeHit hitOfTokens(const QString &id, qint64 tokens)
{
    QString body;
    // The loop stops at the first body whose estimate reaches the target; the check after it fails
    // the test if that estimate landed above the target instead of on it.
    while (ContextTokens::estimate(hit(id, body).section().text) < tokens)
        body += u'x';
    const auto made = hit(id, body);
    EXPECT_EQ(ContextTokens::estimate(made.section().text), tokens);
    return made;
}

QStringList ids(const QList<ContextSection> &sections)
{
    QStringList out;
    for (const auto &section : sections)
        out.append(section.id);
    return out;
}

TEST(SharedKnowledgeHitTest, SectionLabelsTheHitAsReferenceMaterial)
{
    const auto section = hit(QStringLiteral("A1")).section();
    EXPECT_EQ(section.id, QStringLiteral("shared:A1"));
    EXPECT_EQ(section.text,
        QStringLiteral("Shared reference [A1] — NOT personal experience\nDistributed Systems / Consensus\nVersion: v7\n"
                       "Source: https://example.org/raft\nExcerpt"));
    EXPECT_EQ(section.priority, 550);
    EXPECT_FALSE(section.isProtected);
    EXPECT_EQ(section.knowledgeID, QStringLiteral("A1"));
}

TEST(SharedKnowledgeHitTest, BudgetedSectionsKeepTheFirstAndSkipWhatDoesNotFit)
{
    EXPECT_TRUE(SharedKnowledgeHit::budgetedSections({}, 3000).isEmpty());

    const QList<SharedKnowledgeHit> hits {
        hitOfTokens(QStringLiteral("a"), 2000),
        hitOfTokens(QStringLiteral("b"), 1500),
        hitOfTokens(QStringLiteral("c"), 900),
    };
    // With a 3000 budget, a (2000) is kept, b would make 3500 and is skipped, and c brings the
    // total to 2900 and is kept, so skipping one hit does not stop later hits from being tried.
    EXPECT_EQ(ids(SharedKnowledgeHit::budgetedSections(hits, 3000)), (QStringList {"shared:a", "shared:c"}));
    // The first block is kept even alone over the target.
    EXPECT_EQ(ids(SharedKnowledgeHit::budgetedSections(hits, 0)), QStringList {"shared:a"});
    EXPECT_EQ(ids(SharedKnowledgeHit::budgetedSections(hits, -5)), QStringList {"shared:a"});
    // Exactly at the target is taken; one token over is not.
    EXPECT_EQ(ids(SharedKnowledgeHit::budgetedSections(hits, 3500)), (QStringList {"shared:a", "shared:b"}));
    EXPECT_EQ(ids(SharedKnowledgeHit::budgetedSections(hits, 3499)), (QStringList {"shared:a", "shared:c"}));
}

TEST(SharedKnowledgeHitTest, CitationNamesPackEntryVersionAndSource)
{
    EXPECT_EQ(hit(QStringLiteral("A1")).citation(),
        QStringLiteral("Distributed Systems / Consensus [A1; version v7] https://example.org/raft"));
    auto withoutSource = hit(QStringLiteral("A1"));
    withoutSource.source_url.clear();
    // With the source cleared, the citation still ends with the space that would separate it from
    // the bracket.
    EXPECT_EQ(withoutSource.citation(), QStringLiteral("Distributed Systems / Consensus [A1; version v7] "));
}

} // namespace shared_knowledge_hit_test
