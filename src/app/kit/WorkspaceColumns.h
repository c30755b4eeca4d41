#pragma once

namespace brivane {

// The adaptive columns of the workspace's card galleries: as many columns of at least
// 280 points as fit the width, 18 points apart, sharing the width equally.
struct WorkspaceColumns {
    static constexpr double minimumWidth = 280;
    static constexpr double spacing = 18;

    // At least one column, however narrow the width.
    [[nodiscard]] static int count(double width);
    [[nodiscard]] static double columnWidth(double width);
};

} // namespace brivane
