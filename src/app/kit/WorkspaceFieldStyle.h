#pragma once

class QLineEdit;

namespace brivane {

// The look of the workspace's single-line text fields: 14-point text with 12 of inset on a
// white rounded rectangle (radius 7) with a 1-point border in the workspace line colour.
struct WorkspaceFieldStyle {
    static constexpr int inset = 12;
    static constexpr int cornerRadius = 7;

    static void apply(QLineEdit *field);
};

} // namespace brivane
