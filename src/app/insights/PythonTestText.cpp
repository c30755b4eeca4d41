/*
 * Pure text helpers for the Python test sheet and evidence view. They find the first fenced Python
 * block, pick the prefill code from the latest card and prompt, decide whether a test run is
 * blocked, and format the counter, titles and fallback texts.
 */
#include "app/insights/PythonTestText.h"

#include "core/foundation/UnicodeRegex.h"
#include "core/insights/PythonRequest.h"

#include <QRegularExpression>

namespace brivane {

std::optional<QString> firstPythonBlock(const QString &text)
{
    // The pattern is case-insensitive and lets the dot match newlines. The lazy capture stops at
    // the first closing fence, and the language tag must be followed by a newline. For example,
    // "```py\nprint(1)\n```" captures "print(1)\n".
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral("(?is)```(?:python|py)\\s*\\n(.*?)```"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> prefillPythonCode(const QList<InsightEntry> &entries, const QList<PromptEntry> &prompts)
{
    QStringList candidates;
    if (!entries.isEmpty() && entries.last().sections) {
        for (const AnswerSection &section : *entries.last().sections)
            candidates.append(section.content);
    }
    if (!prompts.isEmpty()) {
        if (prompts.last().sections) {
            for (const AnswerSection &section : *prompts.last().sections)
                candidates.append(section.content);
        }
        candidates.append(prompts.last().body);
    }
    // Candidates are tried in the order collected, and the first that holds a block wins.
    for (const QString &candidate : std::as_const(candidates)) {
        if (auto code = firstPythonBlock(candidate))
            return code;
    }
    return std::nullopt;
}

// Any one condition blocks a run: a request that PythonRequest::make rejects, a question over 2000
// UTF-16 units, a run in flight, an inactive or paused session, or insights turned off.
bool cannotRunPythonTests(const PythonTestGate &gate)
{
    return !PythonRequest::make(gate.code, gate.checks).isValid() || gate.question.size() > pythonQuestionMaxUnits
        || gate.running || !gate.active || gate.paused || gate.mode == InsightMode::off;
}

QString pythonCodeCounter(const QString &code)
{
    // The count is UTF-16 code units from size(). The "/8,000" part is fixed text.
    return QStringLiteral("Python code \u00b7 ") + QString::number(code.size()) + QStringLiteral("/8,000");
}

QString pythonEvidenceStatus(const PythonExecution &execution)
{
    return execution.status == u"complete" ? QStringLiteral("Python execution observed \u00b7 inspect test results below")
                                           : QStringLiteral("Python execution not verified");
}

QString pythonSnapshotTitle(const PythonExecution &execution)
{
    // Shows the first 12 characters of the hash; a shorter hash is shown whole.
    return QStringLiteral("Code snapshot \u00b7 ") + execution.codeHash.left(12);
}

QString pythonCallTitle(const PythonToolCall &call)
{
    return QStringLiteral("Executed script & output \u00b7 ") + call.status;
}

QString pythonCallOutput(const PythonToolCall &call)
{
    return call.logs.isEmpty() ? QStringLiteral("No execution output returned.") : call.logs;
}

} // namespace brivane
