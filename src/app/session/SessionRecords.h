#pragma once

#include "core/diagnostics/ModelTraceEvent.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"

#include <QList>
#include <QString>

namespace brivane {

// What the live session writes into its evidence journal when its state changes.
namespace SessionRecords {

// The segments of `current` that are new or differ in any field from the segment with the
// same id in `previous` (a later duplicate id in `previous` wins), in list order.
[[nodiscard]] QList<Transcript> changedTranscripts(const QList<Transcript> &previous, const QList<Transcript> &current);
// The cards of `current` whose id `previous` does not hold, in list order.
[[nodiscard]] QList<PromptEntry> newPrompts(const QList<PromptEntry> &previous, const QList<PromptEntry> &current);
// "Interviewer" or "You".
[[nodiscard]] QString transcriptTitle(const Transcript &segment);
// Workload, path and "started" or the elapsed seconds: "generate ·  · 1.500s".
[[nodiscard]] QString traceTitle(const ModelTraceEvent &event);

} // namespace SessionRecords

} // namespace brivane
