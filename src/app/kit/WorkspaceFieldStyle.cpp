/*
 * Styles a line edit with a style sheet built from the inset, the corner radius and the workspace
 * colours.
 */
#include "app/kit/WorkspaceFieldStyle.h"

#include "app/kit/WorkspaceStyle.h"

#include <QLineEdit>

namespace brivane {

void WorkspaceFieldStyle::apply(QLineEdit *field)
{
    // The first arg fills %1 with the inset, and the multi-argument call then fills %2 to %4 in
    // order.
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 14px; padding: %1px; background: white; "
                                        "border: 1px solid %2; border-radius: %3px; color: %4; }")
                             .arg(inset)
                             .arg(WorkspaceStyle::css(WorkspaceStyle::line()), QString::number(cornerRadius),
                                 WorkspaceStyle::css(WorkspaceStyle::ink())));
}

} // namespace brivane
