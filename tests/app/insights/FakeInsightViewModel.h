/*
 * Stands in for an InsightViewModel in view tests. Each getter returns a public field that the
 * test sets directly. requestInsight, cancelInsight and requestPythonTests only count calls or
 * record their arguments, so a test can check what the view asked for. setSettings, setRunning and
 * setEntries also emit the matching change signal so a bound view reads the new value; writing a
 * field directly emits nothing.
 */
#pragma once

#include "app/insights/InsightViewModel.h"

namespace brivane::test {

// A live session for the insight views, set by the test; calls are recorded.
class FakeInsightViewModel final : public InsightViewModel
{
public:
    Settings settingsValue;
    bool activeValue = true;
    bool pausedValue = false;
    bool demoValue = false;
    QList<PromptEntry> promptsValue;
    QList<InsightEntry> entriesValue;
    QString draftValue;
    QString statusValue = QStringLiteral("Ready when you need a deeper look.");
    bool runningValue = false;
    QString question;

    // Counts of requestInsight and cancelInsight calls; nothing here resets them.
    int requests = 0;
    int cancels = 0;
    // One entry per requestPythonTests call, holding code, checks and question in that order.
    QList<QStringList> pythonRuns;

    Settings settings() const override { return settingsValue; }
    void setSettings(const Settings &settings) override
    {
        settingsValue = settings;
        Q_EMIT settingsChanged();
    }
    bool active() const override { return activeValue; }
    bool paused() const override { return pausedValue; }
    bool demo() const override { return demoValue; }
    QList<PromptEntry> prompts() const override { return promptsValue; }
    QList<InsightEntry> entries() const override { return entriesValue; }
    QString draft() const override { return draftValue; }
    QString status() const override { return statusValue; }
    bool running() const override { return runningValue; }
    QString questionText() const override { return question; }
    void requestInsight() override { ++requests; }
    void cancelInsight() override { ++cancels; }
    void requestPythonTests(const QString &code, const QString &checks, const QString &q) override
    {
        pythonRuns.append({code, checks, q});
    }

    // These setters assign before they emit, so a handler of the signal already reads the new
    // value.
    void setRunning(bool value)
    {
        runningValue = value;
        Q_EMIT runningChanged();
    }
    void setEntries(const QList<InsightEntry> &value)
    {
        entriesValue = value;
        Q_EMIT entriesChanged();
    }
};

} // namespace brivane::test
