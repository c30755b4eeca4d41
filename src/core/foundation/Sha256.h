#pragma once

#include <QByteArray>
#include <QString>

namespace brivane {

// SHA-256 as 64 lower-case hexadecimal characters.
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);
// Of the text's UTF-8 bytes.
[[nodiscard]] QString sha256Hex(const QString &text);
// QByteArray converts to both of the above; this picks the bytes.
[[nodiscard]] inline QString sha256Hex(const QByteArray &bytes)
{
    return sha256Hex(QByteArrayView(bytes));
}

} // namespace brivane
