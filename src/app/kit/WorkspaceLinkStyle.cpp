/*
 * Styles a button as an accent-coloured text link through a style sheet and leaves its
 * pressed-state dimming to WorkspaceButtonOpacity.
 */
#include "app/kit/WorkspaceLinkStyle.h"

#include "app/kit/WorkspaceButtonOpacity.h"
#include "app/kit/WorkspaceStyle.h"

#include <QAbstractButton>

namespace brivane {

void WorkspaceLinkStyle::apply(QAbstractButton *button)
{
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; background: transparent; border: none; "
                                         "padding: 4px 0px; font-size: 14px; text-align: left; }")
                              .arg(WorkspaceStyle::css(WorkspaceStyle::accent())));
    button->setCursor(Qt::PointingHandCursor);
    // The callback ignores its first flag, and only pressing lowers the opacity to pressedOpacity.
    WorkspaceButtonOpacity::attach(button, [](bool, bool pressed) { return pressed ? pressedOpacity : 1.0; });
}

} // namespace brivane
