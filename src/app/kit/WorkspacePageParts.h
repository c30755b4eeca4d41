#pragma once

#include <QColor>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brivane {

// Small pieces the account and settings pages compose from the workspace kit, so their
// looks are not repeated in each page.
struct WorkspacePageParts {
    // A group box in the workspace look with its title; content goes into `layout`, inset
    // by `padding` on top of the box's own padding.
    struct Box {
        QGroupBox *box = nullptr;
        QVBoxLayout *layout = nullptr;
    };
    [[nodiscard]] static Box groupBox(const QString &title, int padding, int spacing, QWidget *parent);
    // A button in the workspace's secondary look.
    [[nodiscard]] static QPushButton *button(const QString &title, QWidget *parent);
    // Plain, wrapping text at a size in a colour (the workspace's ink when none is given).
    [[nodiscard]] static QLabel *text(const QString &content, int size, QWidget *parent, QColor colour = {});
    // Secondary text.
    [[nodiscard]] static QLabel *secondary(const QString &content, int size, QWidget *parent);
    // The orange of warnings and of message boxes (used at low opacity for fills).
    [[nodiscard]] static QColor orange() { return QColor(255, 149, 0); }
};

} // namespace brivane
