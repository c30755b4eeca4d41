#pragma once

#include "core/policy/QuestionPolicy.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace brivane {

// The conversation's preparation: its default policy, the knowledge items that get a
// priority bonus, the topic scopes the job touches, and a digest of all of its inputs.
struct SessionStrategy {
    QuestionPolicy policy;
    QSet<QUuid> priorityIDs;
    // Topic scopes in ascending order, then optionally "company:" + the company.
    QStringList preferredScopes;
    QString fingerprint; // SHA-256 hex

    bool operator==(const SessionStrategy &) const = default;
};

} // namespace brivane
