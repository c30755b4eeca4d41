#include "core/foundation/Sha256.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <array>

namespace brivane {

QString sha256Hex(QByteArrayView bytes)
{
    // OpenSSL uses the processor's SHA instructions: about ten times the speed of
    // QCryptographicHash, which matters for digests of whole request payloads.
    std::array<unsigned char, 32> digest {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), digest.data(), &length, EVP_sha256(), nullptr) != 1
        || length != digest.size())
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    static constexpr char hex[] = "0123456789abcdef";
    QString out(2 * digest.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const unsigned char byte : digest) {
        *to++ = QLatin1Char(hex[byte >> 4]);
        *to++ = QLatin1Char(hex[byte & 0x0f]);
    }
    return out;
}

QString sha256Hex(const QString &text)
{
    return sha256Hex(QByteArrayView(text.toUtf8()));
}

} // namespace brivane
