#pragma once

#include "core/diagnostics/DebugTraceEntry.h"
#include "core/diagnostics/DebugTraceStore.h"
#include "core/modelservice/ModelPreferences.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// The texts and the row selection of the debug window, as plain functions of the trace:
// Minimal shows only the model prompts that were sent, Detailed every record.
class DebugTraceText
{
public:
    [[nodiscard]] static QList<DebugTraceEntry> visibleEntries(const DebugTraceStore &trace, bool detailed);
    // Model prompts counted by request kind (the title before its first "·"), kinds in
    // ascending order: "generate 1 · interpret 2". Empty without model prompts.
    [[nodiscard]] static QString requestSummary(const QList<DebugTraceEntry> &entries);
    [[nodiscard]] static QString countLine(const DebugTraceStore &trace, bool detailed, qsizetype visibleCount);
    // Shown when no row is visible.
    [[nodiscard]] static QString emptyText(bool historyLoading, bool detailed);
    // The quick model and its effort; the defaults while the account has no preferences.
    [[nodiscard]] static QString modelLine(const std::optional<ModelPreferences> &preferences);
    [[nodiscard]] static QString title(const DebugTraceEntry &entry, bool detailed);
    // Status, elapsed seconds, repeats and the group's first six characters.
    [[nodiscard]] static QString statusLine(const DebugTraceEntry &entry);
};

} // namespace brivane
