#pragma once

#include "core/foundation/TextUnits.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace brivane::ContextTokens {

// Local token estimate: a third of a token per ASCII byte and half a token per byte of
// every other character's UTF-8 form, each total rounded up once. Every budget decision
// is taken on it; the service's exact count is asked for only near a limit.
[[nodiscard]] qint64 estimate(QStringView text);
// The same estimate of a text of that UTF-8 size.
[[nodiscard]] qint64 estimate(Utf8Size size);
// The same estimate of text already encoded as UTF-8 (a serialised payload).
[[nodiscard]] qint64 estimateUtf8(QByteArrayView utf8);

// Safety allowance over a size: n + n/10 + 2048.
[[nodiscard]] qint64 allowance(qint64 size);

// SHA-256 fingerprint as 64 lower-case hexadecimal characters; text is hashed as UTF-8.
[[nodiscard]] QString digest(QByteArrayView bytes);
[[nodiscard]] QString digest(QStringView text);

} // namespace brivane::ContextTokens
