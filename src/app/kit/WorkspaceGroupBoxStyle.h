#pragma once

class QGroupBox;
class QVBoxLayout;

namespace brivane {

// The look of the workspace's group boxes (settings, self-test): the box's title at 18
// points semibold above its content, 16 apart, 22 of padding, on white in a rounded
// rectangle of radius 12 with a line border, taking the full width.
struct WorkspaceGroupBoxStyle {
    static constexpr int padding = 22;
    static constexpr int spacing = 16;

    // Gives the box this look and its layout: the title is shown as the first row; add the
    // content below it. The box must not have a layout yet.
    static QVBoxLayout *apply(QGroupBox *box);
};

} // namespace brivane
