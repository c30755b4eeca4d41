#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QWidget;

namespace brivane {

class WorkspaceText;

// Small builders the library's pages share, over the workspace kit.
namespace LibraryWidgets {

[[nodiscard]] QPushButton *linkButton(const QString &title);
// A workspace-style button, primary or secondary, sized to its label.
[[nodiscard]] QPushButton *button(const QString &title, bool primary);
// A bundled symbol in the colour of a button's label: white on a primary button, the brand
// colour on a secondary or link button.
[[nodiscard]] QIcon buttonSymbol(const QString &name, bool primary = false);
// A hairline in the workspace line colour.
[[nodiscard]] QWidget *divider();
[[nodiscard]] WorkspaceText *text(const QString &value, int size, QFont::Weight weight = QFont::Normal);
[[nodiscard]] WorkspaceText *muted(const QString &value, int size = 12);
// Plain text the user can select with the mouse, wrapped.
[[nodiscard]] QLabel *selectable(const QString &value, int size, QWidget *parent = nullptr);
QVBoxLayout *column(QWidget *widget, int spacing, int margin = 0);
QHBoxLayout *row(QWidget *widget, int spacing, int margin = 0);

} // namespace LibraryWidgets

} // namespace brivane
