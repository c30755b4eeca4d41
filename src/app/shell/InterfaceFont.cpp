/*
 * Makes Inter the application font when the font database has it, keeping the previous family as
 * fallback.
 */
#include "app/shell/InterfaceFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace brivane {

void useInterfaceFont()
{
    const QString family = QStringLiteral("Inter");
    if (!QFontDatabase::hasFamily(family))
        return;
    QFont font = QGuiApplication::font();
    font.setFamilies({family, font.family()});
    QGuiApplication::setFont(font);
}

} // namespace brivane
