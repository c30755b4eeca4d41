#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

namespace brivane {

// "Characters" are grapheme clusters by ICU's rules unless a rule names another unit. A
// boundary never falls between the two halves of a surrogate pair.
[[nodiscard]] qsizetype graphemeCount(QStringView text);
// The first `count` grapheme clusters (the whole text when it has fewer).
[[nodiscard]] QString graphemePrefix(QStringView text, qsizetype count);

// The scalar (code point) that starts at `index` and its length in UTF-16 units: 2 for a
// surrogate pair, otherwise 1 (a lone surrogate stands for itself).
struct ScalarAt {
    char32_t scalar;
    qsizetype width;
};
[[nodiscard]] inline ScalarAt scalarAt(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[index + 1]), 2};
    return {unit.unicode(), 1};
}

// Unicode scalars (code points).
[[nodiscard]] qsizetype scalarCount(QStringView text);
[[nodiscard]] QString scalarPrefix(QStringView text, qsizetype count);

// The UTF-8 length of a text as QString::toUtf8() writes it, counted without converting:
// bytes below 0x80 and the rest apart. A lone surrogate is written as one "?".
struct Utf8Size {
    qint64 singleBytes = 0;
    qint64 multiBytes = 0;
    [[nodiscard]] qint64 total() const { return singleBytes + multiBytes; }
    // Texts joined: sizes add up, since no surrogate pair is split at the seam.
    Utf8Size &operator+=(Utf8Size other)
    {
        singleBytes += other.singleBytes;
        multiBytes += other.multiBytes;
        return *this;
    }
    bool operator==(const Utf8Size &) const = default;
};
[[nodiscard]] Utf8Size utf8Size(QStringView text);
// Whether the four UTF-16 units from `units` are all ASCII, tested in one step: the fast
// path of the loops over mostly ASCII text.
[[nodiscard]] inline bool fourAscii(const char16_t *units)
{
    quint64 four;
    std::memcpy(&four, units, sizeof four);
    return (four & 0xff80'ff80'ff80'ff80ULL) == 0;
}
[[nodiscard]] inline qint64 utf8Length(QStringView text)
{
    return utf8Size(text).total();
}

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
