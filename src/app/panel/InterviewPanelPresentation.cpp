/*
 * Static mappings from session values to what the panel shows: the status-dot colour, command
 * titles with their shortcut, clock and input texts, the ordered column keys, toolbar symbols and
 * tooltips, and level-meter fill and accessible names. None of them keeps state, so the view can
 * call them again on every refresh.
 */
#include "app/panel/InterviewPanelPresentation.h"

#include "core/model/TimeLabel.h"

#include <algorithm>
#include <cmath>

namespace brivane {

bool InterviewPanelPresentation::statusDotGreen(bool paused, bool demo, bool microphoneConnected, bool meetingConnected)
{
    return !paused && (demo || microphoneConnected || meetingConnected);
}

QString InterviewPanelPresentation::commandTitle(const QString &title, bool shortcutAvailable)
{
    // The shortcut starts after the first double space, and split + 2 skips both spaces. A title
    // with no double space comes back unchanged even when its shortcut is unavailable.
    const qsizetype split = title.indexOf(QStringLiteral("  "));
    if (shortcutAvailable || split < 0)
        return title;
    // On a line of its own: the settings menu is too narrow for the longest on one.
    return title.left(split) + u'\n' + shortcutKeys(title.mid(split + 2), false);
}

QString InterviewPanelPresentation::shortcutKeys(const QString &keys, bool shortcutAvailable)
{
    return shortcutAvailable ? keys : keys + QStringLiteral(" unavailable");
}

QString InterviewPanelPresentation::clockText(double elapsed)
{
    return timeLabel(elapsed);
}

QString InterviewPanelPresentation::inputText(const InputSignalHealth &health, const QString &status, double elapsed)
{
    return health.connected ? health.label(elapsed) : status;
}

QStringList InterviewPanelPresentation::columnKeys(const InterviewPanelState &state, InsightMode insightMode)
{
    QStringList keys;
    // The order is always live, quick, insights. The quick prompts column is always present, so
    // the list is never empty; insights need a mode other than off and must not be hidden by the
    // user.
    if (!state.hideConversation)
        keys.append(liveColumn);
    keys.append(quickColumn);
    if (insightMode != InsightMode::off && !state.hideInsights)
        keys.append(insightsColumn);
    return keys;
}

QString InterviewPanelPresentation::onTopSymbol(bool alwaysOnTop)
{
    return alwaysOnTop ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

QString InterviewPanelPresentation::onTopHelp(bool alwaysOnTop)
{
    return alwaysOnTop ? QStringLiteral("Stop keeping the interview window on top")
                       : QStringLiteral("Keep the interview window on top");
}

QString InterviewPanelPresentation::screenHelp(bool screenCaptureEnabled)
{
    return screenCaptureEnabled ? QStringLiteral("Turn off screen capture; audio continues")
                                : QStringLiteral("Turn on screen capture");
}

QString InterviewPanelPresentation::pauseTitle(bool paused)
{
    return paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

QString InterviewPanelPresentation::pauseSymbol(bool paused)
{
    return paused ? QStringLiteral("play") : QStringLiteral("pause");
}

QString InterviewPanelPresentation::onOff(bool on)
{
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

double InterviewPanelPresentation::levelFill(float level)
{
    // The session gives levels from 0 to 1; anything else stays inside the track.
    if (!(level > 0))
        return 0;
    // The `!(level > 0)` test above also sends NaN to zero, since NaN compares false. Levels above
    // 1 fill the whole 32-point track, and 0.5 fills 16.
    return std::min(1.0, double(level)) * levelTrackWidth;
}

QString InterviewPanelPresentation::levelAccessibleName(const QString &label, float level)
{
    const double percent = double(level) * 100;
    // Truncates toward zero instead of rounding, so 0.999 reads 99 percent; NaN or infinity reads
    // 0. The level is not clamped here, so 1.5 reads 150.
    const long long whole = std::isfinite(percent) ? static_cast<long long>(std::trunc(percent)) : 0;
    return label + QStringLiteral(" audio level ") + QString::number(whole) + QStringLiteral(" percent");
}

} // namespace brivane
