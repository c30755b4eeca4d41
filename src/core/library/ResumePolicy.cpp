/*
 * Filters knowledge items for a conversation while keeping their input order.
 */
#include "core/library/ResumePolicy.h"

namespace brivane::ResumePolicy {

namespace {

bool isResume(const KnowledgeItem &item)
{
    return item.kind && *item.kind == u"resume";
}

} // namespace

QList<KnowledgeItem> eligible(const QList<KnowledgeItem> &items, const std::optional<QUuid> &selectedID)
{
    QList<KnowledgeItem> out;
    for (const KnowledgeItem &item : items) {
        if (!item.selected)
            continue;
        // Example: selected items A (story), R1 and R2 (resumes) with selectedID R2 give [A, R2];
        // with no selectedID no resume passes, and an item with no kind is not a resume.
        if (!isResume(item) || (selectedID && item.id == *selectedID))
            out.append(item);
    }
    return out;
}

std::optional<KnowledgeItem> selected(const QList<KnowledgeItem> &items, const std::optional<QUuid> &selectedID)
{
    // Returns the first resume found, so if ids repeat, only the earliest matching item is given.
    for (const KnowledgeItem &item : eligible(items, selectedID)) {
        if (isResume(item))
            return item;
    }
    return std::nullopt;
}

} // namespace brivane::ResumePolicy
