#pragma once

#include <QByteArray>
#include <QString>

namespace brivane {

// SHA-256 as 64 lower-case hexadecimal characters.
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);
// Of the text's UTF-8 bytes.
[[nodiscard]] QString sha256Hex(const QString &text);

} // namespace brivane
