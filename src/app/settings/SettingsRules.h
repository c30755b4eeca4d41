#pragma once

#include <QString>

namespace brivane {

// What the Settings sections allow and the texts they build from the session's values,
// apart from their widgets.
struct SettingsRules {
    static inline const QString testTitle = QStringLiteral("Test cloud connection");
    static inline const QString testingTitle = QStringLiteral("Checking…");
    static inline const QString noScreenText = QStringLiteral("Start a live session to see OCR output.");

    // A live conversation holds the session: running, starting or ending.
    [[nodiscard]] static bool blocked(bool active, bool busy, bool endingSession)
    {
        return active || busy || endingSession;
    }
    [[nodiscard]] static QString testButtonTitle(bool testing) { return testing ? testingTitle : testTitle; }
    [[nodiscard]] static bool testEnabled(bool cloudAIAvailable, bool testing) { return cloudAIAvailable && !testing; }
    // Something to export: a transcript segment or a prompt.
    [[nodiscard]] static bool exportEnabled(qsizetype transcripts, qsizetype prompts)
    {
        return transcripts > 0 || prompts > 0;
    }
    [[nodiscard]] static QString measurementLine(qint64 automaticPrompts, const QString &latency, qint64 screenVersion);
    [[nodiscard]] static QString countsLine(qsizetype transcripts, qsizetype prompts);
    [[nodiscard]] static QString latestScreenText(const QString &latestScreen)
    {
        return latestScreen.isEmpty() ? noScreenText : latestScreen;
    }
};

} // namespace brivane
