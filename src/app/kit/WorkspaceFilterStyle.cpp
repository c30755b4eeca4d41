/*
 * Styles a filter chip with a style sheet whose colours swap when it is selected, then attaches an
 * opacity follower.
 */
#include "app/kit/WorkspaceFilterStyle.h"

#include "app/kit/WorkspaceButtonOpacity.h"
#include "app/kit/WorkspaceStyle.h"

#include <QAbstractButton>

namespace brivane {

void WorkspaceFilterStyle::apply(QAbstractButton *button) const
{
    const QColor text = selected ? WorkspaceStyle::white() : WorkspaceStyle::ink();
    const QColor fill = selected ? WorkspaceStyle::ink() : WorkspaceStyle::white();
    const QColor border = selected ? WorkspaceStyle::ink() : WorkspaceStyle::line();
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; background-color: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 8px 12px; font-size: 13px; }")
                              .arg(WorkspaceStyle::css(text), WorkspaceStyle::css(fill), WorkspaceStyle::css(border)));
    // The rule ignores the enabled state, so a disabled chip stays fully opaque and only a pressed
    // chip draws at 0.7.
    WorkspaceButtonOpacity::attach(button, [](bool, bool pressed) { return pressed ? pressedOpacity : 1.0; });
}

} // namespace brivane
