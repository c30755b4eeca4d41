#pragma once

#include "core/model/KnowledgeItem.h"
#include "core/policy/PersonalRetrieval.h"
#include "core/policy/QuestionPolicy.h"
#include "core/policy/SessionStrategy.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace brivane {

// Picks, for the current question, at most two or three of the user's own knowledge
// items, ranked by term overlap with bounded bonuses, and renders them within a token
// budget.
class PersonalRetriever
{
public:
    PersonalRetriever() = delete;

    // Lower-cased dictionary words without stop words, plus every alias of an alias group
    // the text mentions.
    [[nodiscard]] static QSet<QString> terms(const QString &text);

    // `previousIDs` are the items used for this question before; they stay candidates and
    // rank first.
    [[nodiscard]] static PersonalRetrieval retrieve(const QList<KnowledgeItem> &items, const QString &question,
        const QuestionPolicy &policy, const SessionStrategy &strategy, const QSet<QUuid> &previousIDs);
};

} // namespace brivane
