/*
 * Supplies the shared glass look: fixed ink colours, an opaque tint for each overlay colour, a
 * rounded container and a faint divider. It also switches a window to a see-through background
 * only when the compositing check succeeds. prepareWindow sets both background attributes from
 * that one check, so a window is either fully see-through or fully opaque, never half set up.
 */
#include "app/look/InterviewGlass.h"

#include "app/look/GlassContainer.h"
#include "platform/system/Compositing.h"

#include <QFrame>
#include <QWidget>

namespace brivane {

QColor InterviewGlass::ink()
{
    // Built once on the first call; callers get a copy, so changing it never alters the shared
    // value.
    static const QColor colour = QColor::fromRgb(23, 51, 75);
    return colour;
}

QColor InterviewGlass::secondaryInk()
{
    static const QColor colour = QColor::fromRgb(65, 89, 108);
    return colour;
}

QColor InterviewGlass::color(OverlayColor color)
{
    switch (color) {
    case OverlayColor::white:
        return QColor::fromRgb(255, 255, 255);
    case OverlayColor::blue:
        return QColor::fromRgb(216, 237, 251);
    case OverlayColor::jade:
        return QColor::fromRgb(223, 244, 232);
    case OverlayColor::lavender:
        return QColor::fromRgb(237, 231, 250);
    case OverlayColor::sand:
        return QColor::fromRgb(249, 239, 218);
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it gives the white tint.
    return QColor::fromRgb(255, 255, 255);
}

QWidget *InterviewGlass::container(QWidget *content)
{
    return new GlassContainer(content);
}

bool InterviewGlass::translucencyAvailable()
{
    return compositingManagerRunning();
}

void InterviewGlass::prepareWindow(QWidget *window)
{
    const bool translucent = translucencyAvailable();
    // Both attributes take the same value, so without compositing they are set to false rather
    // than left as they were.
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    window->setAttribute(Qt::WA_NoSystemBackground, translucent);
}

QFrame *InterviewGlass::divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setFixedHeight(1);
    QColor colour = ink();
    // The ink at 15 % opacity; HexArgb keeps that alpha in the colour name, which the default name
    // format would drop.
    colour.setAlphaF(0.15f);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: %1; }").arg(colour.name(QColor::HexArgb)));
    return line;
}

} // namespace brivane
