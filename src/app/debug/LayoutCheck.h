#pragma once

#include <QStringList>

class QWidget;

namespace brivane {

// What a person would find cut or squeezed in a window as it is laid out now, without
// looking at pixels: a text given less room than it needs (a wrapped text shorter than its
// height for its width, a single-line text narrower or lower than its smallest size), a
// button that hides an "&" of its text as a shortcut marker, and a scrolling widget (a
// scroll area, an item view, a read-only text) that sits inside another scrolling area, so
// part of a page scrolls in a box within the page. Fields the user types into, boxes of a
// fixed height and texts shown whole with their scroll bars off are not faults.
class LayoutCheck
{
public:
    // One line per fault, naming the kind of widget and the start of its text; empty when
    // nothing shown under `window` is cut. Hidden widgets are not looked at.
    [[nodiscard]] static QStringList problems(const QWidget *window);
    // The same check with the window's content laid out at the window's minimum size for
    // a moment (the window itself keeps its size); each fault is marked as found there.
    // Nothing when the window has no minimum size below its size.
    [[nodiscard]] static QStringList problemsAtMinimumSize(QWidget *window);
};

} // namespace brivane
