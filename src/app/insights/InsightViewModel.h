#pragma once

#include "core/insights/InsightEntry.h"
#include "core/model/PromptEntry.h"
#include "core/model/Settings.h"

#include <QList>
#include <QObject>
#include <QString>

namespace brivane {

// What the insight views read of the live session and its insight coordinator, and the
// calls they make. The live session provides it; each published value has its signal.
class InsightViewModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual Settings settings() const = 0;
    virtual void setSettings(const Settings &settings) = 0;
    [[nodiscard]] virtual bool active() const = 0;
    [[nodiscard]] virtual bool paused() const = 0;
    [[nodiscard]] virtual bool demo() const = 0;
    [[nodiscard]] virtual QList<PromptEntry> prompts() const = 0;

    [[nodiscard]] virtual QList<InsightEntry> entries() const = 0;
    [[nodiscard]] virtual QString draft() const = 0;
    [[nodiscard]] virtual QString status() const = 0;
    [[nodiscard]] virtual bool running() const = 0;
    [[nodiscard]] virtual QString questionText() const = 0; // the tracked question

    // A manual run for the current question.
    virtual void requestInsight() = 0;
    // Ends the run in flight as cancelled with the reason "Cancelled".
    virtual void cancelInsight() = 0;
    virtual void requestPythonTests(const QString &code, const QString &checks, const QString &question) = 0;

Q_SIGNALS:
    void settingsChanged();
    void sessionStateChanged(); // active, paused, demo
    void promptsChanged();
    void entriesChanged();
    void draftChanged();
    void statusChanged();
    void runningChanged();
};

} // namespace brivane
