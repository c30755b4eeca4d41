#pragma once

#include "core/library/LibraryStructure.h"
#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brivane {

// The library search over one knowledge list and structure, with every entry's search
// text folded once, so a keystroke only folds the query and scans. Build a new index when
// the list or the structure changes.
class KnowledgeSearchIndex
{
public:
    KnowledgeSearchIndex() = default;
    KnowledgeSearchIndex(const QList<KnowledgeItem> &items, const LibraryStructure &structure);

    // The matching items in list order; empty for an empty trimmed query.
    [[nodiscard]] QList<KnowledgeItem> results(const QString &query) const;

private:
    QList<KnowledgeItem> m_items;
    QStringList m_texts;
};

} // namespace brivane
