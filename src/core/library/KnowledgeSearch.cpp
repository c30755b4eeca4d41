#include "core/library/KnowledgeSearch.h"

#include "core/foundation/TextSearch.h"

#include <QStringList>

namespace brivane::KnowledgeSearch {

QString trimmedQuery(const QString &query)
{
    return query.trimmed();
}

QString searchText(const KnowledgeItem &item, const LibraryStructure &structure)
{
    QStringList parts{item.title, item.body, structure.path(item.sectionID)};
    if (item.tags)
        parts += *item.tags;
    if (item.relatedQuestions)
        parts += *item.relatedQuestions;
    return parts.join(QLatin1Char(' '));
}

QList<KnowledgeItem> results(const QList<KnowledgeItem> &items, const LibraryStructure &structure, const QString &query)
{
    const QString needle = trimmedQuery(query);
    if (needle.isEmpty())
        return {};
    QList<KnowledgeItem> found;
    for (const KnowledgeItem &item : items) {
        if (localizedCaseInsensitiveContains(searchText(item, structure), needle))
            found.append(item);
    }
    return found;
}

} // namespace brivane::KnowledgeSearch
