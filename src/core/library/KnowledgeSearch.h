#pragma once

#include "core/library/LibraryStructure.h"
#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QString>

namespace brivane {

// The library's search over all knowledge: an entry matches when its title, body, display
// path, tags and related questions, joined by single spaces, contain the query (trimmed)
// case-insensitively with accents significant.
namespace KnowledgeSearch {

// The query as it is searched; empty means no search.
[[nodiscard]] QString trimmedQuery(const QString &query);
[[nodiscard]] QString searchText(const KnowledgeItem &item, const LibraryStructure &structure);
// NFC and case folding, the form in which texts and queries are compared.
[[nodiscard]] QString folded(QStringView text);
// The matching items in list order; empty for an empty trimmed query.
[[nodiscard]] QList<KnowledgeItem> results(
    const QList<KnowledgeItem> &items, const LibraryStructure &structure, const QString &query);

} // namespace KnowledgeSearch

} // namespace brivane
