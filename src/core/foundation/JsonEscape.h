#pragma once

#include <QByteArray>
#include <QStringView>

namespace brivane {

// Appends `text` as the inside of a JSON string, byte for byte as QJsonDocument writes it:
// quote, backslash and control characters escaped (\b \f \n \r \t, else \u00xx), everything
// else as UTF-8, and a lone surrogate as \uxxxx. Lets a large text go into a request body
// without a JSON value holding a copy of it.
void appendJsonEscaped(QByteArray &out, QStringView text);

} // namespace brivane
