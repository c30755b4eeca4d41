#pragma once

#include "app/panel/InterviewPanelState.h"
#include "core/capture/InputSignalHealth.h"
#include "core/insights/InsightMode.h"

#include <QString>
#include <QStringList>

namespace brivane {

// What the interview panel and its popovers show for the session's values: the rules and
// texts of the toolbar, status row, banner, columns, footer meters and command rows.
class InterviewPanelPresentation
{
public:
    // Column keys of the split view.
    static inline const QString liveColumn = QStringLiteral("live");
    static inline const QString quickColumn = QStringLiteral("quick");
    static inline const QString insightsColumn = QStringLiteral("insights");

    // Commands shared with the global hot keys carry their shortcut after two spaces.
    static inline const QString screenshotOnceTitle = QStringLiteral("Screenshot once  Alt+Shift+Space");
    static inline const QString deeperLookTitle = QStringLiteral("Deeper look  Alt+Super+Space");
    static inline const QString answerNowTitle = QStringLiteral("Answer now  Alt+Space");
    // The global hot-key ids of those commands.
    static constexpr int answerNowHotKey = 1;
    static constexpr int screenshotOnceHotKey = 2;
    static constexpr int deeperLookHotKey = 3;
    // One of those titles as shown: a shortcut the desktop keeps for itself is marked
    // unavailable instead of advertised ("Answer now\nAlt+Space unavailable").
    [[nodiscard]] static QString commandTitle(const QString &title, bool shortcutAvailable);
    // The keys of a shortcut as a hint names them: "Alt+Space" or "Alt+Space unavailable".
    [[nodiscard]] static QString shortcutKeys(const QString &keys, bool shortcutAvailable);
    // The trigger of a prompt the user asked for.
    static inline const QString answerNowTrigger = QStringLiteral("User requested a prompt");

    static constexpr double levelTrackWidth = 32;

    // Green while not paused and the demo plays or an input is connected; orange otherwise.
    [[nodiscard]] static bool statusDotGreen(bool paused, bool demo, bool microphoneConnected, bool meetingConnected);
    // Whole minutes and seconds of the session; a negative time reads 00:00.
    [[nodiscard]] static QString clockText(double elapsed);
    // A connected input's health label at `elapsed`, else the input's own status text.
    [[nodiscard]] static QString inputText(const InputSignalHealth &health, const QString &status, double elapsed);

    [[nodiscard]] static bool showsStatusRow(bool demo, bool paused) { return !demo && !paused; }
    [[nodiscard]] static bool showsPermissionBanner(bool demo, const QString &screenPermissionHelp)
    {
        return !demo && !screenPermissionHelp.isEmpty();
    }
    [[nodiscard]] static bool showsInputsButton(bool demo) { return !demo; }
    // The manual screenshot cannot start during a demo, while paused or while one is taken.
    [[nodiscard]] static bool screenshotEnabled(bool demo, bool paused, bool takingScreenshot)
    {
        return !demo && !paused && !takingScreenshot;
    }

    // The split view's columns in order.
    [[nodiscard]] static QStringList columnKeys(const InterviewPanelState &state, InsightMode insightMode);

    // Toolbar buttons.
    [[nodiscard]] static QString onTopSymbol(bool alwaysOnTop);
    [[nodiscard]] static QString onTopHelp(bool alwaysOnTop);
    [[nodiscard]] static QString screenHelp(bool screenCaptureEnabled);
    [[nodiscard]] static QString pauseTitle(bool paused);
    [[nodiscard]] static QString pauseSymbol(bool paused);
    [[nodiscard]] static QString onOff(bool on);

    // Level meters: the fill width in points and the one accessible label
    // ("You audio level 42 percent").
    [[nodiscard]] static double levelFill(float level);
    [[nodiscard]] static QString levelAccessibleName(const QString &label, float level);
};

} // namespace brivane
