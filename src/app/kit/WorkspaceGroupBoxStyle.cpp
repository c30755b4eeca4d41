/*
 * Turns an existing QGroupBox into the workspace's card look and returns the layout that receives
 * its content. The native title is cleared and redrawn as a label in the first row. The style
 * sheet is scoped by object name, so it applies to the box and not to the widgets inside it.
 */
#include "app/kit/WorkspaceGroupBoxStyle.h"

#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace brivane {

QVBoxLayout *WorkspaceGroupBoxStyle::apply(QGroupBox *box)
{
    // The native title sits on the frame; the box's title is drawn as a row of its own and
    // stays the box's accessible name.
    const QString title = box->title();
    // The title text survives in the local title for the label and the accessible name; clearing
    // it keeps the native frame from drawing it a second time.
    box->setTitle({});
    box->setAccessibleName(title);
    box->setFlat(true);
    // A box that already has an object name keeps it, while an unnamed box gets a shared default,
    // which the selector below then matches.
    box->setObjectName(box->objectName().isEmpty() ? QStringLiteral("workspaceGroupBox") : box->objectName());
    box->setStyleSheet(QStringLiteral("QGroupBox#%1 { background: %2; border: 1px solid %3; border-radius: 12px; "
                                      "margin: 0px; padding: 0px; }")
                           .arg(box->objectName(), WorkspaceStyle::css(WorkspaceStyle::white()),
                               WorkspaceStyle::css(WorkspaceStyle::line())));
    // Only the horizontal policy becomes Expanding; the box's vertical policy is kept.
    box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    QLabel *label = plainLabel(title, box, true);
    label->setFont(WorkspaceStyle::font(18, QFont::DemiBold));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(WorkspaceStyle::css(WorkspaceStyle::ink())));
    // With an empty title the label stays in the layout but is hidden, so it takes no space.
    label->setVisible(!title.isEmpty());
    layout->addWidget(label);
    return layout;
}

} // namespace brivane
