/*
 * Gives a button the workspace button look through a style sheet built from the style's constants
 * and colours. It then attaches an opacity follower driven by opacity(), so the button's drawn
 * opacity tracks its state.
 */
#include "app/kit/WorkspaceButtonStyle.h"

#include "app/kit/WorkspaceButtonOpacity.h"
#include "app/kit/WorkspaceStyle.h"

#include <QAbstractButton>

namespace brivane {

// Disabled wins over pressed: a disabled button held down draws at 0.45, an enabled pressed one at
// 0.7, and any other at 1.
double WorkspaceButtonStyle::opacity(bool enabled, bool pressed)
{
    if (!enabled)
        return disabledOpacity;
    return pressed ? pressedOpacity : 1.0;
}

void WorkspaceButtonStyle::apply(QAbstractButton *button) const
{
    const QColor jade = WorkspaceStyle::accent();
    const QColor text = primary ? WorkspaceStyle::white() : jade;
    const QColor fill = primary ? jade : WorkspaceStyle::tint();
    // The border is the brand colour, passed to css with 1 for a primary button and 0.25 for a
    // secondary one.
    const QString border = WorkspaceStyle::css(jade, primary ? 1 : 0.25);
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; background-color: %2; border: 1px solid %3; "
                                         "border-radius: %4px; padding: %5px %6px; font-size: 14px; "
                                         "font-weight: 600; }")
                              .arg(WorkspaceStyle::css(text), WorkspaceStyle::css(fill), border)
                              .arg(cornerRadius)
                              .arg(verticalPadding)
                              .arg(horizontalPadding));
    button->setMinimumHeight(minimumHeight);
    if (labelWidth) {
        // Label plus both paddings plus 2 for the two 1-pixel borders: a 100 label gives 138. That
        // value is set as both minimum and maximum width.
        const int width = *labelWidth + 2 * horizontalPadding + 2;
        button->setMinimumWidth(width);
        button->setMaximumWidth(width);
    }

    // Opacity of the whole button, as the style's states want it.
    WorkspaceButtonOpacity::attach(button, &WorkspaceButtonStyle::opacity);
}

} // namespace brivane
