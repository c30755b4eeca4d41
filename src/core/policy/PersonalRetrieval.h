#pragma once

#include "core/context/ContextSection.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace brivane {

// The user's own material chosen for one question: one rendered section per item, in
// rank order, with the items' ids in the same order.
struct PersonalRetrieval {
    QList<ContextSection> sections;
    QList<QUuid> ids;
    QString detail; // one line for trace records

    bool operator==(const PersonalRetrieval &) const = default;
};

} // namespace brivane
