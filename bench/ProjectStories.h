#pragma once

#include "core/model/KnowledgeItem.h"

#include <QList>
#include <QStringList>

namespace brivane {

// `count` large knowledge items of 400 lines each: the personal material the prompt
// benchmarks budget and render.
inline QList<KnowledgeItem> projectStories(int count)
{
    QList<KnowledgeItem> items;
    for (int n = 0; n < count; ++n) {
        QStringList lines;
        for (int k = 0; k < 400; ++k)
            lines.append(QStringLiteral("Line %1 of a project story about caching, sharding and rate limits.").arg(k));
        KnowledgeItem item = KnowledgeItem::make(QStringLiteral("Project %1").arg(n), lines.join(u'\n'), true);
        item.tags = QStringList {QStringLiteral("redis"), QStringLiteral("scaling")};
        items.append(item);
    }
    return items;
}

} // namespace brivane
