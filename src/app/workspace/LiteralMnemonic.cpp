/*
 * Doubles every ampersand so Qt draws it instead of reading a mnemonic.
 */
#include "app/workspace/LiteralMnemonic.h"

namespace brivane {

QString literalMnemonic(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace brivane
