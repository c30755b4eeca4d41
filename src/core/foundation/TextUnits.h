#pragma once

#include <QString>
#include <QStringView>

namespace brivane {

// "Characters" are grapheme clusters unless a rule names another unit.
[[nodiscard]] qsizetype graphemeCount(QStringView text);
// The first `count` grapheme clusters (the whole text when it has fewer).
[[nodiscard]] QString graphemePrefix(QStringView text, qsizetype count);

// Unicode scalars (code points).
[[nodiscard]] qsizetype scalarCount(QStringView text);
[[nodiscard]] QString scalarPrefix(QStringView text, qsizetype count);

// Trims only horizontal white space: general category Zs and tab.
[[nodiscard]] QString trimSpacesAndTabs(QStringView text);
// Trims category Z, U+0009–U+000D and U+0085.
[[nodiscard]] QString trimSeparatorsAndControls(QStringView text);

// CJK ideographs of the block U+3400–U+9FFF.
[[nodiscard]] constexpr bool isCjkScalar(char32_t scalar)
{
    return scalar >= 0x3400 && scalar <= 0x9FFF;
}

// "Alphanumerics": letters, marks and numbers.
[[nodiscard]] bool isAlphanumericScalar(char32_t scalar);

} // namespace brivane
