#pragma once

#include "core/model/OverlayColor.h"

#include <QColor>

class QFrame;
class QWidget;

namespace brivane {

// The look shared by the glass windows (interview panel, debug window): the ink colours of
// text on the glass, the tint of each overlay colour and the rounded container.
class InterviewGlass
{
public:
    static constexpr double cornerRadius = 14;

    // Main text and icons on the glass (#17334B).
    [[nodiscard]] static QColor ink();
    // Secondary text on the glass (#41596C).
    [[nodiscard]] static QColor secondaryInk();
    // The tint of an overlay colour, opaque.
    [[nodiscard]] static QColor color(OverlayColor color);

    // Hosts `content` in a rounded container ready to be a window's content: the content is
    // clipped to a 14-point corner radius and drawn with a light palette whatever the system
    // scheme. The container takes ownership of `content`.
    [[nodiscard]] static QWidget *container(QWidget *content);

    // A divider on the glass: a hairline of the ink at low opacity, never a full-ink line.
    [[nodiscard]] static QFrame *divider(QWidget *parent);

    // Glass is see-through only where a compositing manager runs.
    [[nodiscard]] static bool translucencyAvailable();
    // Makes a glass window see-through where that is possible; elsewhere the window stays
    // opaque and its glass container gives it the rounded shape.
    static void prepareWindow(QWidget *window);
};

} // namespace brivane
