#include "core/modelservice/ContextTokens.h"

#include "core/foundation/Sha256.h"

namespace brivane::ContextTokens {

qint64 estimate(QStringView text)
{
    // Counts the UTF-8 bytes straight from UTF-16, without converting the text.
    qint64 ascii = 0;
    qint64 other = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            ++ascii;
        } else if (unit < 0x800) {
            other += 2;
        } else if (QChar::isSurrogate(unit)) {
            if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                other += 4;
                ++i;
            } else {
                // UTF-8 conversion writes an unpaired surrogate as "?"; count what the
                // digest of the same text hashes.
                ++ascii;
            }
        } else {
            other += 3;
        }
    }
    return (ascii + 2) / 3 + (other + 1) / 2;
}

qint64 allowance(qint64 size)
{
    return size + size / 10 + 2048;
}

QString digest(QByteArrayView bytes)
{
    return sha256Hex(bytes);
}

QString digest(QStringView text)
{
    return sha256Hex(QByteArrayView(text.toUtf8()));
}

} // namespace brivane::ContextTokens
