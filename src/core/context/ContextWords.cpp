/*
 * Supplies the lowercasing, character counting and word-scalar test that forEachWord uses when it
 * splits text into words.
 */
#include "core/context/ContextWords.h"

namespace brivane::ContextWords {

QString lowered(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // At the first non-ASCII unit, the partly filled output is dropped and the whole text goes
        // through full case mapping.
        if (unit >= 0x80)
            return text.toString().toLower();
        *to++ = (unit >= u'A' && unit <= u'Z') ? unit + (u'a' - u'A') : unit;
    }
    return out;
}

qsizetype pieceCharacters(QStringView piece)
{
    // Without marks or Hangul every scalar is a character of its own.
    for (const QChar c : piece) {
        // Any unit at or above U+0300, surrogates included, sends the piece to grapheme counting;
        // below that, each unit is a character.
        if (c.unicode() >= 0x0300)
            return graphemeCount(piece);
    }
    return piece.size();
}

bool isWordScalar(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar >= u'a' && scalar <= u'z') || (scalar >= u'0' && scalar <= u'9')
            || (scalar >= u'A' && scalar <= u'Z');
    return isAlphanumericScalar(scalar);
}

} // namespace brivane::ContextWords
