#pragma once

#include "app/account/AppError.h"
#include "core/insights/InsightEntry.h"
#include "core/model/PromptEntry.h"
#include "core/sync/CloudInterview.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <expected>
#include <functional>

namespace brivane {

class DebugPanelController;
class SessionModel;

// The command-line self-test: drives the application's own windows with synthetic
// content, renders the screens to PNG files in the output directory, checks a fixed set of
// window and answer behaviours, writes "smoke-report.json" and "smoke-layout.json" (or
// "smoke-error.txt" when a step fails) and asks the application to quit. The run sets no exit status: its files are
// the result.
class SmokeTest
{
public:
    // What the run reuses of the application.
    struct Targets {
        SessionModel *model = nullptr;
        QPointer<QWidget> workspace;
        QPointer<QWidget> panel;
        QPointer<DebugPanelController> debugController;
        // Asks the application to quit.
        std::function<void()> terminate;
    };

    static inline const QString reportFile = QStringLiteral("smoke-report.json");
    // Beside the report: what the layout check found on each screen, file name to a list of
    // faults, empty when every text shows whole. Its own file, so the report keeps its keys.
    static inline const QString layoutFile = QStringLiteral("smoke-layout.json");
    static inline const QString errorFile = QStringLiteral("smoke-error.txt");
    static inline const QString errorPrefix = QStringLiteral("Smoke test failed: ");
    static inline const QString renderFailure = QStringLiteral("Cannot render the application view.");
    static inline const QString encodeFailure = QStringLiteral("Cannot encode application view.");

    // Starts the run on the main thread and returns at once. `directory` may be relative to
    // the current directory.
    static void start(Targets targets, const QString &directory, bool checkSystemAudio);
    [[nodiscard]] static QCoro::Task<void> run(Targets targets, QString directory, bool checkSystemAudio);

    // Renders `window` as it is laid out now to a PNG file, replacing one that exists.
    [[nodiscard]] static std::expected<void, AppError> render(QWidget *window, const QString &path);
    // The quick-prompts text of `card` alone holds every phrase and no "▸".
    [[nodiscard]] static bool answerVisible(
        const PromptEntry &card, double fontSize, double textBackgroundOpacity, const QStringList &phrases);
    // The overall verdict over the report's entries and the session's state.
    [[nodiscard]] static bool verdict(const QJsonObject &report, bool debugEnabled, qsizetype traceEntries,
        qsizetype transcripts, qsizetype prompts, bool panelOpaque, int panelLevel);

    // The synthetic content.
    [[nodiscard]] static InsightEntry insightCard();
    [[nodiscard]] static PromptEntry sectionOnlyAnswer();
    [[nodiscard]] static PromptEntry spokenAnswer();
    [[nodiscard]] static PromptEntry codeAnswer();
    [[nodiscard]] static CloudInterview previewRecord();
};

} // namespace brivane
