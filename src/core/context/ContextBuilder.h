#pragma once

#include "core/context/ContextEnvelope.h"
#include "core/context/ContextSection.h"
#include "core/context/SessionContextStore.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/Settings.h"
#include "core/modelservice/ContextWorkload.h"
#include "core/policy/PersonalRetrieval.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane::ContextBuilder {

// Knowledge bodies are cut into chunks of about this many estimated tokens.
inline constexpr qint64 knowledgeChunkTokens = 2000;

// What the model is told about the conversation for one request: the session brief, the
// active task, summaries and events of the memory ranked by their overlap with the last
// turns, the chosen resume, and personal material (the retrieval's sections when given,
// else the best chunks of the selected knowledge items). Pure.
//
// `compacted` puts the memory's summaries in whatever its size; the sections of a personal
// retrieval are appended after filtering, in place of knowledge chunks.
[[nodiscard]] ContextEnvelope build(const SessionContextStore &store, const Settings &settings,
    const QList<KnowledgeItem> &knowledge, const QString &trigger, ContextWorkload workload, bool compacted,
    const std::optional<PersonalRetrieval> &personal);

// Cuts a text into chunks of about `target` estimated tokens, only between lines and
// never inside a fenced code block.
[[nodiscard]] QStringList chunk(QStringView text, qint64 target);

// The words overlaps are counted in: lower-cased runs of three or more letters, marks or
// numbers that are not stop words, plus the adjacent pairs of the text's CJK ideographs
// (the ideograph itself when there is only one).
[[nodiscard]] QSet<QString> words(QStringView text);

} // namespace brivane::ContextBuilder
