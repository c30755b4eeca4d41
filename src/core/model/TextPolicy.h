#pragma once

#include "core/model/KnowledgeItem.h"
#include "core/model/Speaker.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace brivane::TextPolicy {

// Pieces between white space joined by one space, lower-cased.
[[nodiscard]] QString normalized(QStringView text);

// A whole utterance that only acknowledges ("ok", "thank you", "好的"…), punctuation
// around it allowed.
[[nodiscard]] bool isAcknowledgment(QStringView text);

// Whether an utterance is worth answering.
[[nodiscard]] bool eligible(QStringView text, Speaker speaker);

// Selected entries with a body, ranked by the distinct keywords they share with the
// query (ties keep the given order); at most `limit` of them.
[[nodiscard]] QList<KnowledgeItem> retrieve(QStringView query, const QList<KnowledgeItem> &items, qsizetype limit);

} // namespace brivane::TextPolicy
