/*
 * Converts UTF-16 text into the body of a JSON string, writing straight into a byte buffer. Each
 * pass takes up to 4096 units, grows the buffer to the worst case for them, writes through a raw
 * pointer and shrinks it back to the bytes written, so the buffer is resized twice per block
 * rather than once per character.
 */
#include "core/foundation/JsonEscape.h"

#include "core/foundation/TextUnits.h"

#include <QChar>

#include <algorithm>

namespace brivane {

namespace {

// Written a block at a time into room made beforehand: the longest form of one unit is six bytes.
constexpr qsizetype blockUnits = 4096;
constexpr qsizetype maxBytesPerUnit = 6;

// Lowercase digit for a value from 0 to 15: 11 gives 'b'.
constexpr char hexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

// Also true for units at or above 0x80, so it means plain ASCII only where the caller has already
// ensured the unit is below 0x80.
constexpr bool plainAscii(char16_t unit)
{
    return unit >= 0x20 && unit != u'"' && unit != u'\\';
}

char *writeUnicodeEscape(char *to, char16_t unit)
{
    *to++ = '\\';
    *to++ = 'u';
    *to++ = hexDigit((unit >> 12) & 0xf);
    *to++ = hexDigit((unit >> 8) & 0xf);
    *to++ = hexDigit((unit >> 4) & 0xf);
    *to++ = hexDigit(unit & 0xf);
    return to;
}

} // namespace

void appendJsonEscaped(QByteArray &out, QStringView text)
{
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    while (from != end) {
        const char16_t *const blockEnd = from + std::min<qsizetype>(end - from, blockUnits);
        const qsizetype start = out.size();
        // Worst case for the block plus one more unit's room: a block of 4096 units reserves 4096
        // * 6 + 6 = 24582 bytes. The resize can move the data, so `to` is taken only afterwards.
        out.resize(start + (blockEnd - from) * maxBytesPerUnit + maxBytesPerUnit);
        char *to = out.data() + start;
        // A surrogate pair may end one unit past the block.
        while (from < blockEnd) {
            // Runs of plain ASCII (no control, quote or backslash) are copied four units at a time.
            if (blockEnd - from >= 4 && fourAscii(from) && plainAscii(from[0]) && plainAscii(from[1])
                && plainAscii(from[2]) && plainAscii(from[3])) {
                to[0] = static_cast<char>(from[0]);
                to[1] = static_cast<char>(from[1]);
                to[2] = static_cast<char>(from[2]);
                to[3] = static_cast<char>(from[3]);
                to += 4;
                from += 4;
                continue;
            }
            const char16_t unit = *from++;
            if (unit < 0x80) {
                if (plainAscii(unit)) {
                    *to++ = static_cast<char>(unit);
                    continue;
                }
                *to++ = '\\';
                switch (unit) {
                case u'"':
                    *to++ = '"';
                    break;
                case u'\\':
                    *to++ = '\\';
                    break;
                case u'\b':
                    *to++ = 'b';
                    break;
                case u'\f':
                    *to++ = 'f';
                    break;
                case u'\n':
                    *to++ = 'n';
                    break;
                case u'\r':
                    *to++ = 'r';
                    break;
                case u'\t':
                    *to++ = 't';
                    break;
                default:
                    *to++ = 'u';
                    *to++ = '0';
                    *to++ = '0';
                    *to++ = hexDigit(unit >> 4);
                    *to++ = hexDigit(unit & 0xf);
                }
            } else if (unit < 0x800) {
                *to++ = static_cast<char>(0xc0 | (unit >> 6));
                *to++ = static_cast<char>(0x80 | (unit & 0x3f));
            } else if (!QChar::isSurrogate(unit)) {
                *to++ = static_cast<char>(0xe0 | (unit >> 12));
                *to++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
                *to++ = static_cast<char>(0x80 | (unit & 0x3f));
            } else if (QChar::isHighSurrogate(unit) && from != end && QChar::isLowSurrogate(*from)) {
                // The low half is checked against the text's end, not the block's, so a pair may
                // take one unit past the block, which the extra room covers. U+1F600 (D83D DE00)
                // becomes f0 9f 98 80.
                const char32_t scalar = QChar::surrogateToUcs4(unit, *from++);
                *to++ = static_cast<char>(0xf0 | (scalar >> 18));
                *to++ = static_cast<char>(0x80 | ((scalar >> 12) & 0x3f));
                *to++ = static_cast<char>(0x80 | ((scalar >> 6) & 0x3f));
                *to++ = static_cast<char>(0x80 | (scalar & 0x3f));
            } else {
                to = writeUnicodeEscape(to, unit);
            }
        }
        // Drops the unused room, so the buffer has its true length before the next block.
        out.resize(to - out.constData());
    }
}

} // namespace brivane
