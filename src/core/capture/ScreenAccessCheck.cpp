/*
 * Builds screen-access check states and maps each state to the status text and bundled icon name
 * shown for it. Only the ready state carries a display count and a check time.
 */
#include "core/capture/ScreenAccessCheck.h"

namespace brivane {

ScreenAccessCheck ScreenAccessCheck::ready(int displays, QDateTime checkedAt)
{
    ScreenAccessCheck check(State::ready);
    check.m_displays = displays;
    check.m_checkedAt = std::move(checkedAt);
    return check;
}

QString ScreenAccessCheck::message() const
{
    switch (m_state) {
    case State::ready:
        // Example: 1 gives "Screen access ready · 1 display available."; 3 or 0 take the plural
        // "displays".
        return QStringLiteral("Screen access ready · ") + QString::number(m_displays) + QLatin1Char(' ')
            + (m_displays == 1 ? QStringLiteral("display") : QStringLiteral("displays"))
            + QStringLiteral(" available.");
    case State::idle:
        return QStringLiteral("Check access before starting, or let it connect automatically.");
    case State::checking:
        return QStringLiteral("Checking screen access… Look for a system permission dialog.");
    case State::failed:
        return QStringLiteral("Screen access could not be verified. See the recovery steps above, then check again.");
    case State::cancelled:
        return QStringLiteral("Check cancelled. You can check again at any time.");
    }
    // Reached only for a value outside the enum, and gives an empty message.
    return {};
}

QString ScreenAccessCheck::icon() const
{
    switch (m_state) {
    case State::ready:
        return QStringLiteral("checkmark.circle.fill");
    case State::failed:
        return QStringLiteral("exclamationmark.circle");
    case State::idle:
    case State::checking:
    case State::cancelled:
        // The non-final and cancelled states share the neutral information icon.
        return QStringLiteral("info.circle");
    }
    // A value outside the enum gives an empty icon name.
    return {};
}

} // namespace brivane
