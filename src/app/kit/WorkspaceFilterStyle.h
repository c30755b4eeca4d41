#pragma once

class QAbstractButton;

namespace brivane {

// The look of the workspace's filter chips: 13-point text with 12 × 8 of padding and corners
// of 6; a selected filter is white on ink, another ink on white with a line border. Drawn at
// 70 % opacity while pressed; a disabled filter has no look of its own.
struct WorkspaceFilterStyle {
    bool selected = false;

    static constexpr double pressedOpacity = 0.7;

    void apply(QAbstractButton *button) const;
};

} // namespace brivane
