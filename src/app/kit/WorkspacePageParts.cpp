/*
 * Factory helpers that create widgets already styled by the kit's style types. Each page can get a
 * group box with a content layout, a styled button, or coloured text from one call.
 */
#include "app/kit/WorkspacePageParts.h"

#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceGroupBoxStyle.h"
#include "app/kit/WorkspaceStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

WorkspacePageParts::Box WorkspacePageParts::groupBox(const QString &title, int padding, int spacing, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    // apply gives the box its outer layout holding the title row. The content layout nests below
    // it, so content is inset twice: with padding 8 it sits 22 + 8 = 30 from the box's edge.
    QVBoxLayout *outer = WorkspaceGroupBoxStyle::apply(box);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(padding, padding, padding, padding);
    content->setSpacing(spacing);
    // addLayout makes content a child of outer, so the returned layout belongs to the box.
    outer->addLayout(content);
    return {box, content};
}

QPushButton *WorkspacePageParts::button(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    // The look comes from a default-constructed WorkspaceButtonStyle.
    WorkspaceButtonStyle {}.apply(button);
    return button;
}

QLabel *WorkspacePageParts::text(const QString &content, int size, QWidget *parent, QColor colour)
{
    QLabel *label = plainLabel(content, parent, true);
    label->setFont(WorkspaceStyle::font(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(WorkspaceStyle::css(colour.isValid() ? colour : WorkspaceStyle::ink())));
    return label;
}

QLabel *WorkspacePageParts::secondary(const QString &content, int size, QWidget *parent)
{
    // Secondary text is plain text in the muted colour.
    return text(content, size, parent, WorkspaceStyle::muted());
}

} // namespace brivane
