#pragma once

#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace brivane {

// Which knowledge items may enter a live conversation: every selected item, except that
// of the resumes only the one chosen for the conversation passes (and only if selected).
namespace ResumePolicy {

[[nodiscard]] QList<KnowledgeItem> eligible(const QList<KnowledgeItem> &items, const std::optional<QUuid> &selectedID);
// The chosen resume among the eligible items, if any.
[[nodiscard]] std::optional<KnowledgeItem> selected(const QList<KnowledgeItem> &items,
                                                    const std::optional<QUuid> &selectedID);

} // namespace ResumePolicy

} // namespace brivane
