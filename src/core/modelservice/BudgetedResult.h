#pragma once

#include <QSet>
#include <QString>

namespace brivane {

// A decoded model answer with the knowledge items whose blocks were actually sent.
template <class T> struct BudgetedResult {
    T value;
    QSet<QString> knowledgeIDs;
};

} // namespace brivane
