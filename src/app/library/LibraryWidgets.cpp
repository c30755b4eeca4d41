/*
 * Builds the library pages' shared buttons, icons, labels, hairlines and layouts with the
 * workspace kit's styles. The button, divider and text builders create their widgets without a
 * parent, so the caller places them in a layout or parents them; selectable takes an optional
 * parent, and the layout builders install themselves on the widget they are given.
 */
#include "app/library/LibraryWidgets.h"

#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceLinkStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"
#include "app/look/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane::LibraryWidgets {

QPushButton *linkButton(const QString &title)
{
    auto *button = new QPushButton(title);
    WorkspaceLinkStyle::apply(button);
    // In a dialog an auto-default button would take the Enter key from the fields.
    button->setAutoDefault(false);
    // A fixed policy keeps layouts from stretching the button past its size hint.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QPushButton *button(const QString &title, bool primary)
{
    auto *button = new QPushButton(title);
    // The same auto-default and size rules follow as for link buttons.
    WorkspaceButtonStyle {primary, std::nullopt}.apply(button);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QIcon buttonSymbol(const QString &name, bool primary)
{
    // The symbol is drawn at 16 pixels.
    return QIcon(tintedSymbol(name, 16, primary ? WorkspaceStyle::white() : WorkspaceStyle::accent()));
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints a style-sheet background only with this attribute set.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    return line;
}

WorkspaceText *text(const QString &value, int size, QFont::Weight weight)
{
    return new WorkspaceText(value, WorkspaceStyle::font(size, weight), WorkspaceStyle::ink());
}

WorkspaceText *muted(const QString &value, int size)
{
    return new WorkspaceText(value, WorkspaceStyle::font(size), WorkspaceStyle::muted());
}

QLabel *selectable(const QString &value, int size, QWidget *parent)
{
    // The label is created with its optional parent, unlike the other builders.
    QLabel *label = plainLabel(value, parent, true);
    label->setFont(WorkspaceStyle::font(size));
    // Selection only: the text cannot be edited and links are not followed.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QVBoxLayout *column(QWidget *widget, int spacing, int margin)
{
    auto *layout = new QVBoxLayout(widget);
    // One margin for all four sides; 0 by default.
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *widget, int spacing, int margin)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace brivane::LibraryWidgets
