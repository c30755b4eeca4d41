/*
 * Renders each event of the batch and joins the renderings in store order, with a blank line
 * between them.
 */
#include "core/context/CompactionBatch.h"

#include <QStringList>

namespace brivane {

QString CompactionBatch::input() const
{
    QStringList parts;
    parts.reserve(events.size());
    for (const ContextEvent &event : events)
        parts.append(event.rendered());
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace brivane
