/*
 * Doubles each ampersand in a copy so Qt shows it literally.
 */
#include "app/look/LiteralMnemonic.h"

namespace brivane {

QString literalMnemonic(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace brivane
