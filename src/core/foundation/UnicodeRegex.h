#pragma once

#include <QRegularExpression>
#include <QString>

namespace brivane {

// A regular expression whose \b \w \s \d follow Unicode, as the rules are written for.
// Compile once (function-local static). A pattern that does not compile matches nothing.
[[nodiscard]] QRegularExpression unicodeRegex(const QString &pattern,
                                              QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

} // namespace brivane
