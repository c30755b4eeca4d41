#pragma once

#include "core/insights/InsightEntry.h"
#include "core/insights/InsightMode.h"
#include "core/insights/PythonExecution.h"
#include "core/model/PromptEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// What the Python test sheet reads of the live session to decide whether it may run.
struct PythonTestGate {
    QString code;
    QString checks;
    QString question;
    bool running = false;
    bool active = false;
    bool paused = false;
    InsightMode mode = InsightMode::off;
};

inline constexpr qsizetype pythonQuestionMaxUnits = 2000; // UTF-16 code units

// Capture 1 of the first "```python" / "```py" fenced block in `text`, untrimmed.
[[nodiscard]] std::optional<QString> firstPythonBlock(const QString &text);

// The code a fresh sheet starts with: the first block found in the sections of the last
// insight card, then the last prompt's sections, then that prompt's body.
[[nodiscard]] std::optional<QString> prefillPythonCode(const QList<InsightEntry> &entries,
    const QList<PromptEntry> &prompts);

[[nodiscard]] bool cannotRunPythonTests(const PythonTestGate &gate);

// "Python code · " + UTF-16 length + "/8,000".
[[nodiscard]] QString pythonCodeCounter(const QString &code);

// Texts of the evidence view of one accepted execution.
[[nodiscard]] QString pythonEvidenceStatus(const PythonExecution &execution);
[[nodiscard]] QString pythonSnapshotTitle(const PythonExecution &execution);
[[nodiscard]] QString pythonCallTitle(const PythonToolCall &call);
[[nodiscard]] QString pythonCallOutput(const PythonToolCall &call);

} // namespace brivane
