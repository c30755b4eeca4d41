/*
 * Folds one search text per item at construction, kept in the same order as the copied item list,
 * so results can pair each text with its item by index and use plain substring tests against the
 * folded query. The two lists must stay parallel.
 */
#include "core/library/KnowledgeSearchIndex.h"

#include "core/library/KnowledgeSearch.h"

namespace brivane {

KnowledgeSearchIndex::KnowledgeSearchIndex(const QList<KnowledgeItem> &items, const LibraryStructure &structure)
    : m_items(items)
{
    m_texts.reserve(items.size());
    for (const KnowledgeItem &item : items)
        m_texts.append(KnowledgeSearch::folded(KnowledgeSearch::searchText(item, structure)));
}

QList<KnowledgeItem> KnowledgeSearchIndex::results(const QString &query) const
{
    const QString needle = KnowledgeSearch::trimmedQuery(query);
    if (needle.isEmpty())
        return {};
    const QString foldedNeedle = KnowledgeSearch::folded(needle);
    QList<KnowledgeItem> found;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Both sides go through the same folding, so contains needs no case option to match
        // case-insensitively.
        if (m_texts.at(i).contains(foldedNeedle))
            found.append(m_items.at(i));
    }
    return found;
}

} // namespace brivane
