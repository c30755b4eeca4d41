#pragma once

class QAbstractButton;

namespace brivane {

// The look of a link-like button of the workspace: 14-point brand-coloured text with 4 of
// padding above and below, no fill and no border; the whole padded label is clickable.
// Drawn at 60 % opacity while pressed.
struct WorkspaceLinkStyle {
    static constexpr double pressedOpacity = 0.6;

    static void apply(QAbstractButton *button);
};

} // namespace brivane
