/*
 * Compiles a regex with Unicode properties turned on. An invalid pattern becomes the empty
 * negative lookahead (?!), which fails at every position.
 */
#include "core/foundation/UnicodeRegex.h"

namespace brivane {

QRegularExpression unicodeRegex(const QString &pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        return QRegularExpression(QStringLiteral("(?!)"));
    expression.optimize();
    return expression;
}

} // namespace brivane
