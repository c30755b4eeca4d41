#pragma once

#include <optional>

class QAbstractButton;

namespace brivane {

// The button look of the workspace window. Primary: a white semibold label on the brand
// colour; secondary: a brand-coloured label on the soft tint with a faint brand border.
// Both have 18 × 12 of padding, corners of 7, at least 46 of height, and are drawn at
// 45 % opacity while disabled (pressed or not) and at 70 % while pressed.
struct WorkspaceButtonStyle {
    bool primary = false;
    // A fixed width for the label, before the padding; absent: the label's natural width.
    std::optional<int> labelWidth;

    static constexpr double disabledOpacity = 0.45;
    static constexpr double pressedOpacity = 0.7;
    static constexpr int minimumHeight = 46;
    static constexpr int horizontalPadding = 18;
    static constexpr int verticalPadding = 12;
    static constexpr int cornerRadius = 7;

    // The opacity of the whole button in a state.
    [[nodiscard]] static double opacity(bool enabled, bool pressed);

    // Gives the button this look; its opacity then follows its enabled and pressed state.
    void apply(QAbstractButton *button) const;
};

} // namespace brivane
