/*
 * Implements the style helpers that are more than inline colours. The accent, date and column
 * helpers forward to Brand, WorkspaceDate and WorkspaceColumns. The font and css helpers build
 * values for widgets and style sheets.
 */
#include "app/kit/WorkspaceStyle.h"

#include "app/kit/WorkspaceColumns.h"
#include "app/kit/WorkspaceDate.h"
#include "app/look/Brand.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace brivane {

QColor WorkspaceStyle::accent()
{
    return Brand::jade();
}

QString WorkspaceStyle::date(const std::optional<QString> &stamp)
{
    return WorkspaceDate::text(stamp);
}

int WorkspaceStyle::columns(double width)
{
    return WorkspaceColumns::count(width);
}

double WorkspaceStyle::columnWidth(double width)
{
    return WorkspaceColumns::columnWidth(width);
}

QFont WorkspaceStyle::font(int size, QFont::Weight weight, double tracking)
{
    // The application's typeface (the system font unless the application chose another).
    QFont font = QGuiApplication::font();
    // Sizes are set in pixels, so they stay in device-independent pixels whatever the font's point
    // size was.
    font.setPixelSize(size);
    font.setWeight(weight);
    // A tracking of zero leaves the application font's own letter spacing untouched.
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont WorkspaceStyle::monospaced(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    return font;
}

QString WorkspaceStyle::css(const QColor &colour, double opacity)
{
    // Ink at opacity 0.5 becomes rgba(20, 47, 42, 0.50); the opacity is always written with two
    // decimals.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(opacity, 'f', 2));
}

} // namespace brivane
