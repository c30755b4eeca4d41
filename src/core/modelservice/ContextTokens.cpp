#include "core/modelservice/ContextTokens.h"

#include "core/foundation/Sha256.h"
#include "core/foundation/TextUnits.h"

namespace brivane::ContextTokens {

qint64 estimate(QStringView text)
{
    // The UTF-8 bytes counted straight from UTF-16, as the digest of the same text sees them.
    return estimate(utf8Size(text));
}

qint64 estimate(Utf8Size size)
{
    return (size.singleBytes + 2) / 3 + (size.multiBytes + 1) / 2;
}

qint64 estimateUtf8(QByteArrayView utf8)
{
    qint64 ascii = 0;
    for (const char byte : utf8) {
        if (static_cast<unsigned char>(byte) < 0x80)
            ++ascii;
    }
    const qint64 other = utf8.size() - ascii;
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
