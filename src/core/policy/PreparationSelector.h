#pragma once

#include "core/model/KnowledgeItem.h"
#include "core/model/Settings.h"
#include "core/policy/SessionStrategy.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace brivane {

// Derives the conversation's strategy from its setup and the knowledge library.
class PreparationSelector
{
public:
    PreparationSelector() = delete;

    // `confirmed` holds the items the user confirmed as priorities for this conversation.
    [[nodiscard]] static SessionStrategy select(
        const Settings &settings, const QList<KnowledgeItem> &materials, const QSet<QUuid> &confirmed);
};

} // namespace brivane
